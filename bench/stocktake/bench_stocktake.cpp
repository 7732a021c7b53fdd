// Figures of a stocktake of many products, as medians (and the 95th percentile where one entry matters):
//  1. one counted entry on the count page when the sheet already holds about N lines (N = 100, 500, 1000): the
//     scanned code taken (matched among 1,200 stock rows), the count typed and entered, the sheet written and
//     flushed to the disk, the counted list and card updated. The gun's keys themselves are not in it (the
//     scanning benchmark measures the keyboard path); the code goes in as the keyboard path hands it over.
//  2. of that, the sheet's file write alone (write, flush to the disk, rename) at N lines;
//  3. the review of 1,000 lines: sorting them by the size of the difference, and the switch to the review page
//     until its table is laid out and painted.
// The sheet is written in a temporary directory next to the program's build, on the same disk as the user's
// data directory would be. Run: QT_QPA_PLATFORM=offscreen build/dev/bench/stocktake/bench_stocktake

#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/WarehouseService.h"
#include "support/LoopbackHttpServer.h"
#include "ui/PageStack.h"
#include "ui/Theme.h"
#include "warehouse/stocktake/StocktakeFile.h"
#include "warehouse/stocktake/StocktakeReviewModel.h"
#include "warehouse/stocktake/StocktakeScreen.h"
#include "warehouse/stocktake/StocktakeSheet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace talvo;

namespace {

constexpr int stockRows = 1200;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(double(values.size()) * 0.95))];
}

QCoro::Task<std::optional<QString>> benchToken()
{
    co_return std::optional<QString>(QStringLiteral("bench-token"));
}

QByteArray stockAnswer()
{
    nlohmann::ordered_json data = nlohmann::ordered_json::array();
    for (int i = 1; i <= stockRows; ++i) {
        data.push_back({{"id", i},
                        {"sku", "RF-" + std::to_string(10000 + i)},
                        {"stock_quantity", 150 + i % 700},
                        {"reserved_quantity", i % 12},
                        {"available_quantity", 150 + i % 700 - i % 12},
                        {"minimum_stock_quantity", 5 + i % 35},
                        {"unit_price_iqd", 1250 + (i % 40) * 250},
                        {"product",
                         {{"id", i * 3},
                          {"trade_name_ar", "أموكسيسيلين جلفار " + std::to_string(i) + " ملغ/5 مل معلق فموي"},
                          {"name_ar", "أموكسيسيلين"},
                          {"barcode", "628100" + std::to_string(1000000 + i)}}}});
    }
    nlohmann::ordered_json body = {{"current_page", 1},
                                   {"data", std::move(data)},
                                   {"last_page", 1},
                                   {"per_page", stockRows},
                                   {"total", stockRows}};
    return QByteArray::fromStdString(body.dump());
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    ui::Theme::apply(app);

    // Beside the program, on its disk; /tmp may be a memory file system on other machines.
    QTemporaryDir sheets(QCoreApplication::applicationDirPath() + QStringLiteral("/bench-stocktake-XXXXXX"));
    QTemporaryDir cacheDirectory;
    test::LoopbackHttpServer server;
    server.route("GET", "/api/v1/warehouse/products", test::ScriptedAnswer::json(200, stockAnswer()));
    ServerCircuitBreaker circuit;
    const TokenSource token = [] { return benchToken(); };
    auto cache =
        std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), token, Clock::system(), cacheDirectory.path());
    WarehouseService service(server.url(QStringLiteral("/api/v1")).toString(),
                             OfflineReadClient::createShared(cache, &circuit), token);
    service.setWorkplace({1, 1});

    QWidget window;
    window.resize(1440, 900);
    window.show();
    auto* page = new StocktakeScreen(service, sheets.path());
    ui::PageStack::push(&window, page);
    page->startNew();
    QElapsedTimer limit;
    limit.start();
    while (page->isLoadingProducts() && limit.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (page->products().size() != stockRows || page->page() != StocktakeScreen::Page::count) {
        std::fprintf(stderr, "the stock list did not load (%lld rows)\n", qlonglong(page->products().size()));
        return 1;
    }
    auto* quantity = page->findChild<QLineEdit*>(QStringLiteral("countedQuantity"));

    std::printf("Stocktake of %d stock rows, sheet in %s\n\n", stockRows, qPrintable(sheets.path()));
    std::printf("1. one counted entry (code taken, count entered, sheet saved and flushed, page updated):\n");
    const std::vector<int> marks{100, 500, 1000};
    constexpr int entriesPerMark = 20;
    std::vector<double> entryMs;
    QElapsedTimer clock;
    for (int entry = 1; entry <= marks.back(); ++entry) {
        const WarehouseProduct& product = page->products()[entry - 1];
        clock.start();
        page->takeCode(*StocktakeSheet::codeOf(product));
        quantity->setText(QString::number(product.stockQuantity + entry % 5 - 2));
        page->enterCount();
        entryMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        // What the event loop would do between two keys of the next scan.
        QCoreApplication::processEvents();
        if (std::find(marks.begin(), marks.end(), entry) != marks.end()) {
            const std::vector<double> last(entryMs.end() - entriesPerMark, entryMs.end());
            std::printf("   N = %4d lines: median %6.2f ms, 95th percentile %6.2f ms (entries %d-%d)\n", entry,
                        median(last), percentile95(last), entry - entriesPerMark + 1, entry);
        }
    }
    if (page->sheet()->lines().size() != marks.back()) {
        std::fprintf(stderr, "the sheet holds %lld lines\n", qlonglong(page->sheet()->lines().size()));
        return 1;
    }

    std::printf("\n2. the sheet's file write alone (write, flush to the disk, rename):\n");
    for (int n : marks) {
        StocktakeSheet sheet(1, 2, Clock::system()->now(), StocktakeSheet::CountMode::add);
        for (int i = 0; i < n; ++i) {
            sheet.count(page->products()[i], 10 + i % 7);
        }
        StocktakeFile file(sheets.path(), 1, 2);
        std::vector<double> saves;
        for (int run = 0; run < 20; ++run) {
            clock.start();
            file.save(sheet);
            saves.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        std::printf("   N = %4d lines (%6lld bytes): median %6.2f ms, 95th percentile %6.2f ms\n", n,
                    qlonglong(sheet.toJson().size()), median(saves), percentile95(saves));
    }

    std::printf("\n3. the review of %d lines:\n", marks.back());
    std::vector<double> sorts;
    for (int run = 0; run < 10; ++run) {
        clock.start();
        const QList<qsizetype> order = page->sheet()->byDifference();
        sorts.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (order.size() != marks.back()) {
            return 1;
        }
    }
    std::printf("   sort by the size of the difference: median %6.2f ms\n", median(sorts));
    auto* table = page->findChild<QTableView*>(QStringLiteral("reviewTable"));
    std::vector<double> shows;
    std::vector<double> paints;
    for (int run = 0; run < 10; ++run) {
        page->showCount();
        settle();
        clock.start();
        page->showReview();
        // Laid out (columns sized to their contents) and painted, as the first frame of the page.
        settle();
        table->viewport()->repaint();
        shows.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.start();
        table->viewport()->repaint();
        paints.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("   switch to the review page until its table is painted: median %6.2f ms\n", median(shows));
    std::printf("   one repaint of the table afterwards: median %6.2f ms\n", median(paints));
    return 0;
}
