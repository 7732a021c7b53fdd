// Figures of the stock tab and the webcam scanning path, as medians over repeated runs:
//  1. decoding one 1280 x 720 frame that holds an EAN-13 (ZXing-cpp, the decoder the camera path uses);
//  2. the longest time the UI thread is kept from its event loop while the camera path decodes a 30 frames per
//     second stream for 3 seconds (each run's longest stall, measured by a 1 ms timer), beside the same run with
//     no decoding, which shows what the machine's load alone does;
//  3. how long closing the scanner screen keeps the UI thread when the decoder is in the middle of a frame;
//  4. the delay that holding keys back while a gun's burst may be starting adds to a person's keystrokes on their
//     way to a text field (keys sent at a person's pace, each stamped with the time it was sent);
//  5. the time from the stock list's answer of 5,000 rows (loopback, sent the moment it is asked for) to the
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
#include "warehouse/scanning/KeyboardWedge.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cstdio>
#include <memory>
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

// With decode false the frames are made and dropped: what the machine's load alone does to the UI thread.
double longestStallMs(const QImage& frame, bool decode)
{
    LatestFrameDecoder decoder;
    // Distinct frames made beforehand, as a camera hands over a new one each time: the decoder must not rely on
    // sharing, and copying 3.7 MB is no work of the UI thread's in the real path.
    std::vector<QImage> frames;
    for (int i = 0; i < 8; ++i) {
        frames.push_back(frame.copy());
    }
    std::size_t next = 0;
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
    QObject::connect(&camera, &QTimer::timeout, &camera, [&decoder, &frames, &next, decode] {
        if (decode) {
            decoder.submit(frames[next++ % frames.size()]);
        }
    });
    lastTick = clock.nsecsElapsed();
    ticker.start();
    camera.start();
    while (clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    camera.stop();
    ticker.stop();
    if (decode && detections == 0) {
        std::fprintf(stderr, "no detection in the stream\n");
    }
    std::fprintf(stderr, "  stream run: %d frames decoded, %d replaced while waiting, longest stall %.2f ms\n",
                 decoder.decodedCount(), decoder.droppedCount(), double(longest) / 1e6);
    return double(longest) / 1e6;
}

// A decode started on a frame that takes a while, then the decoder destroyed: how long the destruction takes.
double destroyWhileDecodingMs(const QImage& frame)
{
    auto decoder = std::make_unique<LatestFrameDecoder>();
    decoder->submit(frame);
    // Long enough for the decoder's thread to have taken the frame, short of the decode's end.
    QElapsedTimer started;
    started.start();
    while (started.elapsed() < 3) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    QElapsedTimer timer;
    timer.start();
    decoder.reset();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct KeystrokeDelays
{
    std::vector<double> alone; // keys 80 ms or more from both neighbours
    std::vector<double> paired; // keys of a typist's quick pair
};

// Types into a focused line edit at a person's pace, through the window as the window system would, and measures
// each key from its sending to its character appearing in the field.
KeystrokeDelays keystrokeDelays()
{
    QWidget window;
    window.resize(600, 200);
    auto* edit = new QLineEdit(&window);
    edit->setObjectName(QStringLiteral("field"));
    KeyboardWedge::instance();
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QElapsedTimer warmUp;
    warmUp.start();
    while (warmUp.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Gaps before each key: mostly 80 to 200 ms, with a quick pair now and then.
    const std::vector<int> gaps = {200, 120, 95, 180, 25, 140, 85, 110, 30, 160, 90, 130, 20, 150, 100,
                                   115, 175, 28, 135, 88,  105, 190, 22, 125, 145, 98,  170, 26, 118, 92};
    const QString text = QStringLiteral("panadolextra500mgtabletsbox30x");
    std::vector<qint64> sentAtNs(gaps.size(), -1);
    std::vector<double> delays(gaps.size(), -1);
    QElapsedTimer clock;
    clock.start();
    const quint64 timeBase = 10'000'000;
    QObject::connect(edit, &QLineEdit::textChanged, edit, [&](const QString& now) {
        const qint64 arrivedNs = clock.nsecsElapsed();
        for (qsizetype i = 0; i < now.size() && i < qsizetype(delays.size()); ++i) {
            if (delays[std::size_t(i)] < 0 && sentAtNs[std::size_t(i)] >= 0) {
                delays[std::size_t(i)] = double(arrivedNs - sentAtNs[std::size_t(i)]) / 1e6;
            }
        }
    });
    qint64 dueMs = 0;
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        dueMs += gaps[i];
        while (clock.elapsed() < dueMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        }
        const QString character(text.at(qsizetype(i)));
        const quint64 stamp = timeBase + quint64(clock.elapsed());
        QKeyEvent press(QEvent::KeyPress, Qt::Key(character.toUpper().at(0).unicode()), Qt::NoModifier, character);
        press.setTimestamp(stamp);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key(character.toUpper().at(0).unicode()), Qt::NoModifier,
                          character);
        release.setTimestamp(stamp + 1);
        sentAtNs[i] = clock.nsecsElapsed();
        QCoreApplication::sendEvent(window.windowHandle(), &press);
        QCoreApplication::sendEvent(window.windowHandle(), &release);
    }
    while (clock.elapsed() < dueMs + 300) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    if (edit->text() != text) {
        std::fprintf(stderr, "the field holds \"%s\", not the typed text\n", qPrintable(edit->text()));
    }
    KeystrokeDelays result;
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        const bool quickBefore = gaps[i] < 80;
        const bool quickAfter = i + 1 < gaps.size() && gaps[i + 1] < 80;
        (quickBefore || quickAfter ? result.paired : result.alone).push_back(delays[i]);
    }
    return result;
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
    std::vector<double> idleStalls;
    for (int i = 0; i < 5; ++i) {
        stalls.push_back(longestStallMs(frame, true));
        idleStalls.push_back(longestStallMs(frame, false));
    }
    std::printf("longest UI-thread stall while decoding a 30 fps stream for 3 s: median of 5 runs %.2f ms, worst %.2f ms "
                "(goal < 16 ms)\n",
                median(stalls), *std::max_element(stalls.begin(), stalls.end()));
    std::printf("  the same 3 s without decoding, the machine's load alone: median %.2f ms, worst %.2f ms\n",
                median(idleStalls), *std::max_element(idleStalls.begin(), idleStalls.end()));
    std::fflush(stdout);

    std::vector<double> closes;
    for (int i = 0; i < 7; ++i) {
        closes.push_back(destroyWhileDecodingMs(frame));
    }
    std::printf("closing the scanner screen in the middle of a decode keeps the UI thread: median %.3f ms, worst "
                "%.3f ms (7 runs)\n",
                median(closes), *std::max_element(closes.begin(), closes.end()));
    std::fflush(stdout);

    KeystrokeDelays typed = keystrokeDelays();
    for (const std::vector<double>* group : {&typed.alone, &typed.paired}) {
        if (std::find_if(group->begin(), group->end(), [](double ms) { return ms < 0; }) != group->end()) {
            std::fprintf(stderr, "a typed key never reached the field\n");
            return 1;
        }
    }
    std::printf("a person's key held back on its way to a text field: median %.1f ms, worst %.1f ms (%zu keys 80 ms "
                "or more apart; goal < 50 ms)\n",
                median(typed.alone), *std::max_element(typed.alone.begin(), typed.alone.end()), typed.alone.size());
    std::printf("a typist's quick pair (20 to 30 ms apart) held back: median %.1f ms, worst %.1f ms (%zu keys)\n",
                median(typed.paired), *std::max_element(typed.paired.begin(), typed.paired.end()),
                typed.paired.size());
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
