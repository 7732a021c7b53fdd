#include "WarehouseFixture.h"
#include "support/FakeCameraBarcodeScanner.h"
#include "ui/PageStack.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/scanning/BarcodeMatch.h"
#include "warehouse/scanning/BarcodeScannerScreen.h"
#include "warehouse/scanning/KeyboardWedge.h"
#include "warehouse/scanning/ScanFeedback.h"
#include "warehouse/scanning/ScannedBarcodeBanner.h"
#include "warehouse/scanning/ScannedBarcodeHolder.h"
#include "warehouse/scanning/ScannerBurstDetector.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace talvo;
using namespace talvo::test;
using Json = nlohmann::ordered_json;

namespace {

const QByteArray orderPath = "/api/v1/warehouse/orders/9";

const QByteArray submittedOrder = R"({"id":9,"order_number":"ORD-9","status":"submitted","items":[
    {"id":11,"requested_quantity":10,"product":{"trade_name_ar":"بنادول","barcode":"111","sku":"SKU-1"}},
    {"id":12,"requested_quantity":3,"product":{"name_ar":"فولتارين"},"warehouse_product":{"sku":"ABC123"}},
    {"id":13,"requested_quantity":2,"product":{"name_ar":"نسخة"},"barcode":"ABC123"},
    {"id":14,"requested_quantity":1,"product":{"name_ar":"بلا رمز"}}]})";

QString transientText(QWidget* context)
{
    ui::TransientMessage* message = ui::TransientMessage::current(context);
    return message && message->isVisible() ? message->text() : QString();
}

// Types the characters with the given pause before each, then the terminator after its own pause.
std::optional<QString> typeAtPace(const QList<int>& gapsMs, const QString& text, int terminatorGapMs)
{
    auto clock = std::make_shared<ManualClock>(UtcTime{});
    ScannerBurstDetector detector(clock);
    for (qsizetype i = 0; i < text.size(); ++i) {
        clock->advance(std::chrono::milliseconds(gapsMs.value(i, gapsMs.last())));
        detector.addCharacter(text.at(i));
    }
    clock->advance(std::chrono::milliseconds(terminatorGapMs));
    return detector.finish();
}

// Sends the keys as a barcode gun would, to whatever has the keyboard focus (or the window).
void gunScan(QWidget* window, const QString& code, Qt::Key terminator = Qt::Key_Return)
{
    for (const QChar c : code) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, c.toLatin1());
    }
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, terminator);
}

} // namespace

// The scanned-code holder and banner, the scanner screen, the keyboard-wedge detector and line matching on the
// order screen.
class TestScanning : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::Theme::apply(*qApp); }
    void init() { ScannedBarcodeHolder::instance().setValue(std::nullopt); }
    void cleanup()
    {
        ui::PageStack::closeAll(QApplication::activeWindow());
        BarcodeScannerScreen::setCameraScanner(nullptr);
    }

    void holderNotifications_data()
    {
        QTest::addColumn<QStringList>("steps"); // "p:text" publishes, "clear" sets none
        QTest::addColumn<int>("notifications");
        QTest::addColumn<QString>("value"); // empty: none
        QTest::newRow("trimmed") << QStringList{"p:  ABC123 "} << 1 << QStringLiteral("ABC123");
        QTest::newRow("same code again") << QStringList{"p:ABC123", "p: ABC123"} << 1 << QStringLiteral("ABC123");
        QTest::newRow("after hiding, again") << QStringList{"p:ABC123", "clear", "p:ABC123"} << 3
                                             << QStringLiteral("ABC123");
        QTest::newRow("blank clears") << QStringList{"p:111", "p:   "} << 2 << QString();
        QTest::newRow("blank while empty") << QStringList{"p: "} << 0 << QString();
        QTest::newRow("another code") << QStringList{"p:111", "p:222"} << 2 << QStringLiteral("222");
    }

    void holderNotifications()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, notifications);
        QFETCH(QString, value);
        ScannedBarcodeHolder& holder = ScannedBarcodeHolder::instance();
        QSignalSpy spy(&holder, &ScannedBarcodeHolder::valueChanged);
        for (const QString& step : steps) {
            if (step == QLatin1String("clear")) {
                holder.setValue(std::nullopt);
            } else {
                holder.publish(step.mid(2));
            }
        }
        QCOMPARE(spy.count(), notifications);
        QCOMPARE(holder.value(), value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    }

    void lineKey_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("key"); // empty: none
        QTest::newRow("barcode first") << QByteArray(R"({"product":{"barcode":"111","sku":"SKU-1"}})")
                                       << QStringLiteral("111");
        QTest::newRow("blank barcode, product sku") << QByteArray(R"({"product":{"barcode":"  ","sku":" SKU-1 "}})")
                                                    << QStringLiteral("SKU-1");
        QTest::newRow("stock sku") << QByteArray(R"({"product":{},"warehouse_product":{"sku":"RF-10001"}})")
                                   << QStringLiteral("RF-10001");
        QTest::newRow("line barcode") << QByteArray(R"({"barcode":" 628 "})") << QStringLiteral("628");
        QTest::newRow("numeric barcode") << QByteArray(R"({"product":{"barcode":6281001}})")
                                         << QStringLiteral("6281001");
        QTest::newRow("product not an object") << QByteArray(R"({"product":"x","barcode":"L1"})")
                                               << QStringLiteral("L1");
        QTest::newRow("nothing") << QByteArray(R"({"product":{"barcode":null},"warehouse_product":[]})") << QString();
    }

    void lineKey()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, key);
        const std::optional<QString> found = BarcodeMatch::lineBarcodeKey(Json::parse(line.toStdString()));
        QCOMPARE(found, key.isEmpty() ? std::nullopt : std::optional<QString>(key));
    }

    void burstTimings_data()
    {
        QTest::addColumn<QList<int>>("gaps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("terminatorGap");
        QTest::addColumn<QString>("code"); // empty: typing, no scan
        QTest::newRow("person typing") << QList<int>{140, 95, 120, 110, 130, 100} << QStringLiteral("628100")
                                       << 180 << QString();
        QTest::newRow("fast typist") << QList<int>{70, 65, 80, 60, 75} << QStringLiteral("12345") << 90 << QString();
        QTest::newRow("USB scanner, Enter") << QList<int>{900, 4, 3, 5, 4, 4, 3, 4, 5, 4, 4, 3, 4}
                                            << QStringLiteral("6281001234567") << 4 << QStringLiteral("6281001234567");
        QTest::newRow("Bluetooth scanner, Tab") << QList<int>{300, 25, 30, 28, 22, 31, 26, 29}
                                                << QStringLiteral("RF-10001") << 27 << QStringLiteral("RF-10001");
        QTest::newRow("stray key, then a scan") << QList<int>{0, 600, 5, 5, 5, 5, 5} << QStringLiteral("x628101")
                                                << 5 << QStringLiteral("628101");
        QTest::newRow("burst interrupted by a pause")
            << QList<int>{0, 5, 5, 5, 5, 5, 5, 400, 5, 5, 5, 5} << QStringLiteral("RF-100012345") << 5 << QString();
        QTest::newRow("burst interrupted twice") << QList<int>{0, 5, 5, 300, 5, 5, 5, 200, 5, 5, 5, 5}
                                                 << QStringLiteral("RF-100012345") << 5 << QString();
        QTest::newRow("quick pair, a while later a scan") << QList<int>{0, 30, 1500, 5, 5, 5, 5, 5}
                                                          << QStringLiteral("ab628101") << 5 << QStringLiteral("628101");
        QTest::newRow("late terminator") << QList<int>{0, 5, 5, 5, 5} << QStringLiteral("62810") << 300 << QString();
        QTest::newRow("too short") << QList<int>{0, 5, 5} << QStringLiteral("abc") << 5 << QString();
        QTest::newRow("shortest") << QList<int>{0, 5, 5, 5} << QStringLiteral("A-12") << 5 << QStringLiteral("A-12");
    }

    void burstTimings()
    {
        QFETCH(QList<int>, gaps);
        QFETCH(QString, text);
        QFETCH(int, terminatorGap);
        QFETCH(QString, code);
        QCOMPARE(typeAtPace(gaps, text, terminatorGap), code.isEmpty() ? std::nullopt : std::optional<QString>(code));
    }

    // Under the Arabic layout a gun's letter keys arrive as Arabic letters; the key itself names the letter.
    void latinLetterFromThePhysicalKey_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("letter"); // empty: none
        QTest::newRow("Windows, Shift+R") << QStringLiteral("windows") << 0x13u << quint32('R') << true
                                          << QStringLiteral("R");
        QTest::newRow("Windows, f") << QStringLiteral("windows") << 0x21u << quint32('F') << false
                                    << QStringLiteral("f");
        QTest::newRow("Windows, a digit") << QStringLiteral("windows") << 0x02u << quint32('1') << false << QString();
        QTest::newRow("Windows, the minus key") << QStringLiteral("windows") << 0x0cu << 0xbdu << false << QString();
        QTest::newRow("X11, Shift+R") << QStringLiteral("xcb") << 27u << 0x5c2u << true << QStringLiteral("R");
        QTest::newRow("X11, first of a row") << QStringLiteral("xcb") << 38u << 0x5d4u << false << QStringLiteral("a");
        QTest::newRow("X11, last letter") << QStringLiteral("xcb") << 58u << 0x5c9u << false << QStringLiteral("m");
        QTest::newRow("X11, past a row") << QStringLiteral("xcb") << 47u << 0x5e3u << false << QString();
        QTest::newRow("X11, a digit") << QStringLiteral("xcb") << 10u << 0x31u << false << QString();
        QTest::newRow("other platform") << QStringLiteral("offscreen") << 27u << quint32('R') << false << QString();
    }

    void latinLetterFromThePhysicalKey()
    {
        QFETCH(QString, platform);
        QFETCH(quint32, scanCode);
        QFETCH(quint32, virtualKey);
        QFETCH(bool, shift);
        QFETCH(QString, letter);
        const std::optional<QChar> found = KeyboardWedge::latinLetter(platform, scanCode, virtualKey, shift);
        QCOMPARE(found ? QString(*found) : QString(), letter);
    }

    void wedgeKeepsTextFieldsAndTakesOtherFocus()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit;
        auto* button = new QPushButton(QStringLiteral("زر"));
        layout->addWidget(field);
        layout->addWidget(button);
        auto clock = std::make_shared<ManualClock>(UtcTime{});
        auto* wedge =
            new KeyboardWedge(&window, [] { return true; }, KeyboardWedge::TextFields::leaveScansInThem, clock);
        QSignalSpy scans(wedge, &KeyboardWedge::scanned);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        gunScan(&window, QStringLiteral("6281001"));
        QCOMPARE(field->text(), QStringLiteral("6281001"));
        QCOMPARE(scans.count(), 0);

        button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button);
        gunScan(&window, QStringLiteral("RF-10001"), Qt::Key_Tab);
        QCOMPARE(scans.count(), 1);
        QCOMPARE(scans.first().first().toString(), QStringLiteral("RF-10001"));
        QCOMPARE(QApplication::focusWidget(), button); // the Tab was the scan's, not a focus move

        // A person's slow keys on the button are not a scan.
        for (const char c : QByteArray("1234")) {
            clock->advance(std::chrono::milliseconds(150));
            QTest::keyClick(button, c);
        }
        clock->advance(std::chrono::milliseconds(150));
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(scans.count(), 1);
    }

    void scannerScreenAcceptsOneCode()
    {
        auto camera = std::make_shared<FakeCameraBarcodeScanner>();
        BarcodeScannerScreen::setCameraScanner(camera);
        QWidget window;
        window.resize(1440, 900);
        window.show();
        auto* screen = new BarcodeScannerScreen;
        QSignalSpy accepted(screen, &BarcodeScannerScreen::codeAccepted);
        QSignalSpy closed(screen, &ui::PageFrame::closed);
        ui::PageStack::push(&window, screen);
        QVERIFY(camera->isScanning());
        QVERIFY(screen->cameraMessage().isEmpty());
        const int beeps = ScanFeedback::instance().playCount(ScanFeedback::Sound::accepted);

        camera->detect({});
        camera->detect({QStringLiteral("   ")});
        QCOMPARE(accepted.count(), 0);
        camera->detect({QStringLiteral(" ABC123 "), QStringLiteral("other")});
        camera->detect({QStringLiteral("second")});
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(accepted.first().first().toString(), QStringLiteral(" ABC123 "));
        QCOMPARE(ScannedBarcodeHolder::instance().value(), std::optional<QString>(QStringLiteral("ABC123")));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(ScanFeedback::instance().playCount(ScanFeedback::Sound::accepted), beeps + 1);
        QTRY_VERIFY(!camera->isScanning());
    }

    void scannerScreenWithoutCameraTakesTypedCodes_data()
    {
        QTest::addColumn<bool>("withScanner");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("message");
        QTest::newRow("no scanner") << false << 0
                                    << QStringLiteral("لا توجد كاميرا متصلة بهذا الجهاز. امسح الباركود بالقارئ أو "
                                                      "اكتبه في الحقل أدناه.");
        QTest::newRow("access refused") << true << int(CameraProblem::accessRefused)
                                        << QStringLiteral("تم رفض الوصول إلى الكاميرا. امسح الباركود بالقارئ أو اكتبه "
                                                          "في الحقل أدناه.");
    }

    void scannerScreenWithoutCameraTakesTypedCodes()
    {
        QFETCH(bool, withScanner);
        QFETCH(int, problem);
        QFETCH(QString, message);
        auto camera = std::make_shared<FakeCameraBarcodeScanner>();
        if (withScanner) {
            BarcodeScannerScreen::setCameraScanner(camera);
        }
        QWidget window;
        window.show();
        auto* screen = new BarcodeScannerScreen;
        QSignalSpy accepted(screen, &BarcodeScannerScreen::codeAccepted);
        ui::PageStack::push(&window, screen);
        if (withScanner) {
            camera->fail(CameraProblem(problem));
        }
        QCOMPARE(screen->cameraMessage(), message);
        auto* input = screen->findChild<QLineEdit*>("codeInput");
        QTest::keyClick(input, Qt::Key_Return); // nothing typed: nothing accepted
        QCOMPARE(accepted.count(), 0);
        input->setText(QStringLiteral("SKU-1"));
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(ScannedBarcodeHolder::instance().value(), std::optional<QString>(QStringLiteral("SKU-1")));
    }

    void gunScanInTheScannerScreenIsAcceptedAtOnce()
    {
        QWidget window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* screen = new BarcodeScannerScreen;
        QSignalSpy accepted(screen, &BarcodeScannerScreen::codeAccepted);
        ui::PageStack::push(&window, screen);
        // The field has the keyboard as the page opens, so a person can type a code without clicking first.
        QTRY_COMPARE(QApplication::focusWidget(), screen->findChild<QLineEdit*>("codeInput"));
        gunScan(&window, QStringLiteral("RF-10007"), Qt::Key_Tab);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(accepted.first().first().toString(), QStringLiteral("RF-10007"));
    }

    void bannerFollowsTheHolder()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* banner = new ScannedBarcodeBanner;
        layout->addWidget(banner);
        window.show();
        QVERIFY(!banner->isVisible());
        ScannedBarcodeHolder::instance().publish(QStringLiteral(" 6281001 "));
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->findChild<QLabel*>("scannedText")->text(), QStringLiteral("تم مسح الباركود: 6281001"));
        banner->findChild<QPushButton*>("copyButton")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("6281001"));
        QCOMPARE(transientText(banner), QStringLiteral("تم نسخ الباركود."));
        banner->findChild<QPushButton*>("hideButton")->click();
        QVERIFY(!ScannedBarcodeHolder::instance().value());
        QVERIFY(!banner->isVisible());
    }

    void matchingOnTheOrderScreen()
    {
        WarehouseFixture fixture;
        fixture.server.route("GET", orderPath, ScriptedAnswer::json(200, submittedOrder));
        QWidget window;
        window.resize(1440, 900);
        window.show();
        auto* screen = new OrderFulfilmentScreen(fixture.service, 9);
        ui::PageStack::push(&window, screen);
        QTRY_VERIFY(screen->order().has_value());
        QVERIFY(screen->findChild<QPushButton*>("scanLineButton"));

        const int buzzes = ScanFeedback::instance().playCount(ScanFeedback::Sound::unmatched);
        QVERIFY(!screen->matchScannedCode(QStringLiteral("SKU-1"))); // 111 is that line's key
        QCOMPARE(transientText(screen), QStringLiteral("الباركود SKU-1 لا يطابق أي مادة في هذا الطلب."));
        QCOMPARE(ScanFeedback::instance().playCount(ScanFeedback::Sound::unmatched), buzzes + 1);
        QVERIFY(!screen->matchScannedCode(QStringLiteral("abc123"))); // case counts

        QVERIFY(screen->matchScannedCode(QStringLiteral("  ABC123 ")));
        QCOMPARE(screen->matchedLineIds(), QSet<qint64>{12}); // only the first of two with that key
        QCOMPARE(transientText(screen), QStringLiteral("تمت مطابقة المادة: فولتارين"));
        QVERIFY(screen->findChild<QWidget*>("line_12")->property("matched").toBool());

        ui::TransientMessage::current(screen)->hide();
        QVERIFY(screen->matchScannedCode(QStringLiteral("ABC123")));
        QCOMPARE(transientText(screen), QStringLiteral("تمت مطابقة المادة: فولتارين"));
        QVERIFY(screen->matchScannedCode(QStringLiteral("111")));
        QCOMPARE(screen->matchedLineIds(), (QSet<qint64>{11, 12}));

        screen->reload();
        QVERIFY(screen->matchedLineIds().isEmpty());
        QTRY_VERIFY(screen->order().has_value());
        QVERIFY(!screen->findChild<QWidget*>("line_12")->property("matched").toBool());
    }

    void scanButtonMatchesThroughTheScannerScreen()
    {
        auto camera = std::make_shared<FakeCameraBarcodeScanner>();
        BarcodeScannerScreen::setCameraScanner(camera);
        WarehouseFixture fixture;
        fixture.server.route("GET", orderPath, ScriptedAnswer::json(200, submittedOrder));
        QWidget window;
        window.resize(1440, 900);
        window.show();
        auto* screen = new OrderFulfilmentScreen(fixture.service, 9);
        ui::PageStack::push(&window, screen);
        QTRY_VERIFY(screen->order().has_value());
        screen->findChild<QPushButton*>("scanLineButton")->click();
        QVERIFY(qobject_cast<BarcodeScannerScreen*>(ui::PageStack::top(&window)));
        camera->detect({QStringLiteral(" 111 ")});
        QTRY_COMPARE(screen->matchedLineIds(), QSet<qint64>{11});
        QCOMPARE(ui::PageStack::top(&window), screen);
        QCOMPARE(ScannedBarcodeHolder::instance().value(), std::optional<QString>(QStringLiteral("111")));
    }

    void gunScanOnTheOrderScreenFocusesTheQuantity()
    {
        WarehouseFixture fixture;
        fixture.server.route("GET", orderPath, ScriptedAnswer::json(200, submittedOrder));
        QWidget window;
        window.resize(1440, 900);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* screen = new OrderFulfilmentScreen(fixture.service, 9);
        ui::PageStack::push(&window, screen);
        QTRY_VERIFY(screen->order().has_value());
        screen->findChild<QWidget*>("refreshButton")->setFocus();
        QTRY_VERIFY(QApplication::focusWidget());

        gunScan(&window, QStringLiteral("ABC123"));
        QCOMPARE(screen->matchedLineIds(), QSet<qint64>{12});
        auto* quantity = screen->findChild<QLineEdit*>("quantity_12");
        QTRY_COMPARE(QApplication::focusWidget(), quantity);
        QVERIFY(quantity->hasSelectedText());
        QTest::keyClicks(quantity, QStringLiteral("2"));
        QTest::keyClick(quantity, Qt::Key_Return);
        QCOMPARE(quantity->text(), QStringLiteral("2"));
        QVERIFY(QApplication::focusWidget() != quantity);

        // The next scan, after Enter, is a scan again; the typed count stays.
        gunScan(&window, QStringLiteral("111"), Qt::Key_Return); // too short for a scan: ignored
        QCOMPARE(screen->matchedLineIds(), QSet<qint64>{12});
        gunScan(&window, QStringLiteral("SKU-9"));
        QCOMPARE(transientText(screen), QStringLiteral("الباركود SKU-9 لا يطابق أي مادة في هذا الطلب."));
        QCOMPARE(screen->findChild<QLineEdit*>("quantity_12")->text(), QStringLiteral("2"));
    }
};

QTEST_MAIN(TestScanning)
#include "tst_Scanning.moc"
