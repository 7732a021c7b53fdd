// Figures of the stock tab and the webcam scanning path, as medians over repeated runs:
//  1. decoding one 1280 x 720 frame that holds an EAN-13 (ZXing-cpp, the decoder the camera path uses);
//  2. the longest time the UI thread is kept from its event loop while the camera path decodes a 30 frames per
//     second stream for 3 seconds (each run's longest stall, measured by a 1 ms timer);
//  3. the time from the stock list's answer of 5,000 rows (loopback, sent the moment it is asked for) to the
//     first painted rows of the stock tab.
// Run under the offscreen platform or Xvfb: QT_QPA_PLATFORM=offscreen build/dev/bench/scanning/bench_stock_scanning

#include "LatestFrameDecoder.h"
#include "ZxingDecoder.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/WarehouseService.h"
#include "support/LoopbackHttpServer.h"
#include "ui/Theme.h"
#include "warehouse/inventory/InventoryScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace talvo;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A camera-like frame: grey background, a little noise, the EAN-13 slightly off centre.
QImage eanFrame()
{
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::EAN13).setMargin(10).encode("6281001234562", 380, 160);
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(QColor(150, 146, 140));
    QPainter painter(&image);
    for (int i = 0; i < 4000; ++i) {
        painter.setPen(QColor(120 + (i * 37) % 70, 120 + (i * 53) % 70, 120 + (i * 71) % 70));
        painter.drawPoint((i * 7919) % 1280, (i * 104729) % 720);
    }
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x) {
            painter.setPen(matrix.get(x, y) ? QColor(25, 25, 30) : QColor(235, 235, 230));
            painter.drawPoint(520 + x, 300 + y);
        }
    }
    return image;
}

QCoro::Task<std::optional<QString>> benchToken()
{
    co_return std::optional<QString>(QStringLiteral("bench-token"));
}

QByteArray stockAnswer(int rows)
{
    nlohmann::ordered_json data = nlohmann::ordered_json::array();
    for (int i = 1; i <= rows; ++i) {
        data.push_back({{"id", i},
                        {"product_id", i * 3},
                        {"sku", "RF-" + std::to_string(10000 + i)},
                        {"stock_quantity", 150 + i % 700},
                        {"reserved_quantity", i % 12},
                        {"available_quantity", 150 + i % 700 - i % 12},
                        {"minimum_stock_quantity", 5 + i % 35},
                        {"unit_price_iqd", 1250 + (i % 40) * 250},
                        {"expiry_date", "2027-0" + std::to_string(1 + i % 9) + "-15"},
                        {"product",
                         {{"id", i * 3},
                          {"trade_name_ar", "بنادول إكسترا " + std::to_string(i)},
                          {"name_ar", "باراسيتامول"},
                          {"barcode", "628100" + std::to_string(1000000 + i)}}}});
    }
    nlohmann::ordered_json body = {{"current_page", 1}, {"data", std::move(data)}, {"last_page", 1},
                                   {"per_page", rows},  {"total", rows}};
    return QByteArray::fromStdString(body.dump());
}

// Watches the list's viewport for the first paint that shows rows.
class FirstRowsPaint : public QObject
{
public:
    FirstRowsPaint(QListView* list, QElapsedTimer& clock) : m_list(list), m_clock(clock) {}
    qint64 paintedAtNs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_list->viewport() && event->type() == QEvent::Paint && paintedAtNs < 0 &&
            m_list->model()->rowCount() > 0 && m_list->isVisible()) {
            m_list->viewport()->removeEventFilter(this);
            QMetaObject::invokeMethod(this, [this] { paintedAtNs = m_clock.nsecsElapsed(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QListView* m_list;
    QElapsedTimer& m_clock;
};

double stockAnswerToFirstRowsMs(const QByteArray& answer)
{
    QTemporaryDir directory;
    test::LoopbackHttpServer server;
    ServerCircuitBreaker circuit;
    const TokenSource token = [] { return benchToken(); };
    auto cache = std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), token, Clock::system(),
                                                     directory.path());
    WarehouseService service(server.url(QStringLiteral("/api/v1")).toString(),
                             OfflineReadClient::createShared(cache, &circuit), token);
    server.route("GET", "/api/v1/warehouse/products", test::ScriptedAnswer::json(200, answer));
    QElapsedTimer clock;
    clock.start();
    qint64 answeredAtNs = -1;
    QObject::connect(&server, &test::LoopbackHttpServer::requestReceived, &server,
                     [&answeredAtNs, &clock] { answeredAtNs = clock.nsecsElapsed(); });

    QWidget window;
    window.resize(1440, 900);
    auto* screen = new InventoryScreen(service, &window);
    screen->resize(window.size());
    auto* list = screen->findChild<QListView*>(QStringLiteral("stockList"));
    FirstRowsPaint watch(list, clock);
    list->viewport()->installEventFilter(&watch);
    window.show();
    QElapsedTimer limit;
    limit.start();
    while (watch.paintedAtNs < 0 && limit.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return watch.paintedAtNs < 0 || answeredAtNs < 0 ? -1 : double(watch.paintedAtNs - answeredAtNs) / 1e6;
}

double longestStallMs(const QImage& frame)
{
    LatestFrameDecoder decoder;
    int detections = 0;
    QObject::connect(&decoder, &LatestFrameDecoder::decoded, &decoder,
                     [&detections](const QStringList& texts) { detections += int(!texts.isEmpty()); });
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    QTimer camera;
    camera.setTimerType(Qt::PreciseTimer);
    camera.setInterval(33);
    QObject::connect(&camera, &QTimer::timeout, &camera, [&decoder, &frame] {
        // A new frame object each time, as a camera delivers: the decoder must not rely on sharing.
        QImage copy = frame.copy();
        decoder.submit(copy);
    });
    lastTick = clock.nsecsElapsed();
    ticker.start();
    camera.start();
    while (clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    camera.stop();
    ticker.stop();
    if (detections == 0) {
        std::fprintf(stderr, "no detection in the stream\n");
    }
    std::fprintf(stderr, "  stream run: %d frames decoded, %d replaced while waiting, longest stall %.2f ms\n",
                 decoder.decodedCount(), decoder.droppedCount(), double(longest) / 1e6);
    return double(longest) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ui::Theme::apply(application);

    const QImage frame = eanFrame();
    std::vector<double> decodeMs;
    for (int i = 0; i < 31; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QStringList texts = ZxingDecoder::decode(frame);
        decodeMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (texts != QStringList{QStringLiteral("6281001234562")}) {
            std::fprintf(stderr, "the frame did not decode\n");
            return 1;
        }
    }
    std::printf("decode one 1280x720 EAN-13 frame: median %.2f ms (31 runs; goal < 25 ms)\n", median(decodeMs));
    std::fflush(stdout);

    std::vector<double> stalls;
    for (int i = 0; i < 5; ++i) {
        stalls.push_back(longestStallMs(frame));
    }
    std::printf("longest UI-thread stall while decoding a 30 fps stream for 3 s: median of 5 runs %.2f ms, worst %.2f ms "
                "(goal < 16 ms)\n",
                median(stalls), *std::max_element(stalls.begin(), stalls.end()));
    std::fflush(stdout);

    const QByteArray answer = stockAnswer(5000);
    std::vector<double> paints;
    for (int i = 0; i < 7; ++i) {
        const double ms = stockAnswerToFirstRowsMs(answer);
        if (ms < 0) {
            std::fprintf(stderr, "the stock list was not painted\n");
            return 1;
        }
        paints.push_back(ms);
    }
    std::printf("stock answer of 5,000 rows (%.1f MB) to the first painted rows: median %.1f ms (7 runs; goal < 150 ms)\n",
                double(answer.size()) / 1e6, median(paints));
    return 0;
}
