/*
 * Tests for barcode scanning across the warehouse client: the shared scanned-code holder and its
 * banner, line keys for matching, burst timing and physical-key reading in the keyboard wedge, the
 * camera scanner screen, and how order, stock, dialog and plain pages react to scans. The holder,
 * the wedge and the sound counter are singletons shared by every test. So init clears the holder,
 * cleanup closes pages and drops the camera, and sound checks compare counts taken before and
 * after an action. Keys come from TimedKeys at chosen paces, and WarehouseFixture's server answers
 * requests with the scripted JSON below.
 */
#include "support/TimedKeys.h"
#include "support/WarehouseFixture.h"
#include "support/FakeCameraBarcodeScanner.h"
#include "ui/PageStack.h"
#include "ui/PasswordField.h"
#include "ui/ScanReceiver.h"
#include "ui/SearchField.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/inventory/InventoryScreen.h"
#include "warehouse/inventory/StockAdjustmentDialog.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/scanning/BarcodeMatch.h"
#include "warehouse/scanning/BarcodeScannerScreen.h"
#include "warehouse/scanning/KeyboardWedge.h"
#include "warehouse/scanning/ScanFeedback.h"
#include "warehouse/scanning/ScannedBarcodeBanner.h"
#include "warehouse/scanning/ScannedBarcodeHolder.h"
#include "warehouse/scanning/ScannerBurstDetector.h"
#include "support/ShownText.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

using namespace talvo;
using namespace talvo::test;
using Json = nlohmann::ordered_json;

namespace {

const QByteArray orderPath = "/api/v1/warehouse/orders/9";

// The first line asks for so much that whatever digits a person types into its quantity stay there.
const QByteArray submittedOrder = R"({"id":9,"order_number":"ORD-9","status":"submitted","items":[
    {"id":11,"requested_quantity":999999,"confirmed_quantity":10,
     "product":{"trade_name_ar":"بنادول","barcode":"111","sku":"SKU-1"}},
    {"id":12,"requested_quantity":3,"product":{"name_ar":"فولتارين"},"warehouse_product":{"sku":"ABC123"}},
    {"id":13,"requested_quantity":2,"product":{"name_ar":"نسخة"},"barcode":"ABC123"},
    {"id":14,"requested_quantity":1,"product":{"name_ar":"بلا رمز"}},
    {"id":15,"requested_quantity":6,"product":{"name_ar":"أموكسيل","barcode":"6281001234567"}}]})";
// An empty product list lets the stock screen finish loading with no rows, so its search request
// can be checked on its own.
const QByteArray productsPath = "/api/v1/warehouse/products";
const QByteArray noProducts = R"({"data":[]})";

// The verdict on characters typed with the given pause before each, then the terminator after its own pause: the
// code of a scan, "!" for a broken scan, empty for typing.
QString typeAtPace(const QList<int>& gapsMs, const QString& text, int terminatorGapMs)
{
    using Time = ScannerBurstDetector::Time;
    // A fresh detector for each call, so no verdict depends on characters from an earlier row.
    ScannerBurstDetector detector;
    Time at(5'000'000);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each character waits gapsMs[i] after the previous time, and the last gap repeats once
        // the list runs out; with gaps {0, 5, 5} and "111", the characters arrive at +0, +5 and
        // +10 ms.
        at += Time(gapsMs.value(i, gapsMs.last()));
        detector.addCharacter(text.at(i), at);
    }
    // The terminator is not added as a character; its time only closes the burst through finish().
    const ScannerBurstDetector::Ending ending = detector.finish(at + Time(terminatorGapMs));
    // The detector's three endings are folded into one string so data rows can state the expected
    // verdict in one column.
    switch (ending.kind) {
    case ScannerBurstDetector::Ending::Kind::scan:
        return ending.code;
    case ScannerBurstDetector::Ending::Kind::brokenScan:
        return QStringLiteral("!");
    case ScannerBurstDetector::Ending::Kind::typing:
        break;
    }
    return QString();
}

int sounds(ScanFeedback::Sound sound)
{
    // Play counts only grow over the process's life, so callers read them before an action and
    // compare differences.
    return ScanFeedback::instance().playCount(sound);
}

// The keyboard focus, in the given widget; waits for the window to take it first.
bool focusIn(QWidget* widget)
{
    // Activating the window first matters: setFocus on a widget in an inactive window would not
    // make it the application's focus widget.
    QApplication::setActiveWindow(widget->window());
    if (!QTest::qWaitForWindowActive(widget->window())) {
        return false;
    }
    widget->setFocus(Qt::OtherFocusReason);
    // Returns false rather than failing, so the caller's QVERIFY reports which focus attempt did
    // not take.
    return QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; });
}

} // namespace

// The scanned-code holder and banner, the scanner screen, the keyboard-wedge detector and line matching on the
// order screen.
class TestScanning : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::Theme::apply(*qApp); }
    // The holder outlives each test, so a code left by an earlier test would change notification
    // counts and banner visibility.
    void init() { ScannedBarcodeHolder::instance().setValue(std::nullopt); }
    void cleanup()
    {
        // Pages pushed during the test are closed on whatever window is active, so no scanner or
        // order screen stays open into the next test.
        ui::PageStack::closeAll(QApplication::activeWindow());
        // Without this, a camera set by one test would still be found by a later test that expects
        // no camera.
        BarcodeScannerScreen::setCameraScanner(nullptr);
    }

    // Each publish trims. Repeating the held code sends no signal, but after a clear the same code
    // notifies again, so publish, clear, publish gives three. A blank publish clears a held code
    // (two signals) and does nothing when none is held.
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
                // Strips the two-character "p:" prefix, leaving the blanks that publish is
                // expected to trim.
                holder.publish(step.mid(2));
            }
        }
        QCOMPARE(spy.count(), notifications);
        // An empty expected value stands for "nothing held", compared as an empty optional.
        QCOMPARE(holder.value(), value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    }

    // Product barcode wins over product SKU, and a blank barcode is skipped for the trimmed SKU.
    // The stock SKU or line-level barcode serves when the product has neither, and a numeric
    // barcode becomes text. A product or stock entry that is not an object is ignored, leaving
    // none when nothing else is there.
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

    // The same detector judges human typing and scanner bursts only by the gaps. Gaps of 60 to 140
    // ms read as typing, gaps of 3 to 31 ms with a prompt terminator read as a scan, and a long
    // pause inside a burst marks it broken.
    void burstTimings_data()
    {
        QTest::addColumn<QList<int>>("gaps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("terminatorGap");
        QTest::addColumn<QString>("code"); // empty: typing; "!": a broken scan
        QTest::newRow("person typing") << QList<int>{140, 95, 120, 110, 130, 100} << QStringLiteral("628100")
                                       << 180 << QString();
        QTest::newRow("fast typist") << QList<int>{70, 65, 80, 60, 75} << QStringLiteral("12345") << 90 << QString();
        // Two characters 25 ms apart with the terminator 30 ms later stay typing, though the
        // Bluetooth row below has similar gaps over eight characters.
        QTest::newRow("typist's rolled pair, then Enter") << QList<int>{0, 25} << QStringLiteral("12") << 30
                                                          << QString();
        QTest::newRow("person typing 111 and Enter") << QList<int>{0, 110, 95} << QStringLiteral("111") << 120
                                                     << QString();
        QTest::newRow("USB scanner, Enter") << QList<int>{900, 4, 3, 5, 4, 4, 3, 4, 5, 4, 4, 3, 4}
                                            << QStringLiteral("6281001234567") << 4 << QStringLiteral("6281001234567");
        // The leading 300 ms gap is the pause before the burst; it does not break it.
        QTest::newRow("Bluetooth scanner, Tab") << QList<int>{300, 25, 30, 28, 22, 31, 26, 29}
                                                << QStringLiteral("RF-10001") << 27 << QStringLiteral("RF-10001");
        // Three characters at 5 ms gaps are enough for a code, where the two-character row at the
        // end is not.
        QTest::newRow("gun's short SKU") << QList<int>{0, 5, 5} << QStringLiteral("111") << 5 << QStringLiteral("111");
        // The stray "x" 600 ms before the burst is dropped; only the six characters after the
        // pause form the code.
        QTest::newRow("stray key, then a scan") << QList<int>{0, 600, 5, 5, 5, 5, 5} << QStringLiteral("x628101")
                                                << 5 << QStringLiteral("628101");
        // A 400 ms pause after seven fast characters, followed by more fast ones, gives a broken
        // scan rather than two codes or typing.
        QTest::newRow("burst interrupted by a pause")
            << QList<int>{0, 5, 5, 5, 5, 5, 5, 400, 5, 5, 5, 5} << QStringLiteral("RF-100012345") << 5
            << QStringLiteral("!");
        QTest::newRow("burst interrupted twice") << QList<int>{0, 5, 5, 300, 5, 5, 5, 200, 5, 5, 5, 5}
                                                 << QStringLiteral("RF-100012345") << 5 << QStringLiteral("!");
        // A quick typed pair, then 400 ms later a fast burst: the pair is discarded and the burst
        // alone is the code.
        QTest::newRow("rolled pair, a moment later a scan") << QList<int>{0, 30, 400, 5, 5, 5, 5, 5}
                                                            << QStringLiteral("ab628101") << 5
                                                            << QStringLiteral("628101");
        // Four fast characters, then a 1500 ms stall, then a full burst: the stalled start is
        // dropped and "628101" is read.
        QTest::newRow("a second after a stalled burst, a scan") << QList<int>{0, 5, 5, 5, 1500, 5, 5, 5, 5, 5}
                                                                << QStringLiteral("RF-1628101") << 5
                                                                << QStringLiteral("628101");
        // A terminator 120 ms after a fast burst still ends it as a scan.
        QTest::newRow("gun's Enter a moment after the code") << QList<int>{0, 5, 5, 5, 5} << QStringLiteral("62810")
                                                             << 120 << QStringLiteral("62810");
        // At 300 ms the same terminator no longer belongs to the burst, and the characters count
        // as typing.
        QTest::newRow("Enter long after a burst") << QList<int>{0, 5, 5, 5, 5} << QStringLiteral("62810") << 300
                                                  << QString();
        QTest::newRow("rolled pair, Enter a moment later") << QList<int>{0, 25} << QStringLiteral("12") << 90
                                                           << QString();
        // A fast burst of only two characters is never a code, whatever its pace.
        QTest::newRow("two characters are no code") << QList<int>{0, 5} << QStringLiteral("11") << 5 << QString();
    }

    void burstTimings()
    {
        QFETCH(QList<int>, gaps);
        QFETCH(QString, text);
        QFETCH(int, terminatorGap);
        QFETCH(QString, code);
        QCOMPARE(typeAtPace(gaps, text, terminatorGap), code);
    }

    // A gun set up as a US keyboard presses the same physical keys whatever layout the PC has; the layout only
    // changes what they type (Arabic letters, AZERTY punctuation for unshifted digits) and, under AZERTY, the
    // Windows virtual keys of some letters. Each key: native code, Shift, the text the layout typed.
    void codeFromThePhysicalKeys_data()
    {
        // Columns: the platform name the wedge is asked about, each key's native code, a
        // shift/keypad mask, the text the active layout produced, and the code expected from the
        // keys.
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QList<quint32>>("nativeCodes");
        QTest::addColumn<QString>("shifted"); // "s" under each shifted key, "k" for a numeric-pad key
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("code");
        QTest::newRow("Windows, Arabic (101), RF-10001")
            << QStringLiteral("windows") << QList<quint32>{0x13, 0x21, 0x0c, 0x02, 0x0b, 0x0b, 0x0b, 0x02}
            << QStringLiteral("ss......") << QStringList{"ً", "ٌ", "-", "1", "0", "0", "0", "1"}
            << QStringLiteral("RF-10001");
        // The same native codes as the row above give the same code although the layout typed
        // different characters.
        QTest::newRow("Windows, Arabic (102) AZERTY, RF-10001")
            << QStringLiteral("windows") << QList<quint32>{0x13, 0x21, 0x0c, 0x02, 0x0b, 0x0b, 0x0b, 0x02}
            << QStringLiteral("ss......") << QStringList{"ً", "ٌ", ")", "&", "à", "à", "à", "&"}
            << QStringLiteral("RF-10001");
        QTest::newRow("Windows, Arabic (102) AZERTY, 111") << QStringLiteral("windows") << QList<quint32>{2, 2, 2}
                                                          << QStringLiteral("...") << QStringList{"&", "&", "&"}
                                                          << QStringLiteral("111");
        // A key for which the layout typed two characters still yields one character of the code.
        QTest::newRow("Windows, Arabic (101), abc123 (b types two letters)")
            << QStringLiteral("windows") << QList<quint32>{0x1e, 0x30, 0x2e, 0x02, 0x03, 0x04}
            << QStringLiteral("......") << QStringList{"ش", "لا", "ؤ", "1", "2", "3"} << QStringLiteral("abc123");
        QTest::newRow("Windows, Arabic (102) AZERTY, qazwm/")
            << QStringLiteral("windows") << QList<quint32>{0x10, 0x1e, 0x2c, 0x11, 0x32, 0x35}
            << QStringLiteral("......") << QStringList{"ض", "ش", "ئ", "ص", "ة", "!"} << QStringLiteral("qazwm/");
        // With the keypad modifier set, the expected digits are the same ones the layout typed.
        QTest::newRow("Windows, numeric pad digits") << QStringLiteral("windows") << QList<quint32>{0x4f, 0x50}
                                                     << QStringLiteral("kk") << QStringList{"1", "2"}
                                                     << QStringLiteral("12");
        QTest::newRow("X11, Arabic, RF-10001")
            << QStringLiteral("xcb") << QList<quint32>{27, 41, 20, 10, 19, 19, 19, 10} << QStringLiteral("ss......")
            << QStringList{"ً", "ٌ", "-", "1", "0", "0", "0", "1"} << QStringLiteral("RF-10001");
        QTest::newRow("X11, Arabic, abc123") << QStringLiteral("xcb") << QList<quint32>{38, 56, 54, 10, 11, 12}
                                             << QStringLiteral("......")
                                             << QStringList{"ش", "ﻻ", "ؤ", "1", "2", "3"} << QStringLiteral("abc123");
        QTest::newRow("X11, Arabic (AZERTY), 111") << QStringLiteral("xcb") << QList<quint32>{10, 10, 10}
                                                   << QStringLiteral("...") << QStringList{"&", "&", "&"}
                                                   << QStringLiteral("111");
        // Shifted symbols and a space are read into the code like letters.
        QTest::newRow("X11, US, Shift+9 and space") << QStringLiteral("xcb") << QList<quint32>{18, 65, 38}
                                                    << QStringLiteral("s..") << QStringList{"(", " ", "a"}
                                                    << QStringLiteral("( a");
        // On a platform with no native codes the wedge falls back to the layout's text, case as
        // typed.
        QTest::newRow("no key codes: the typed text") << QStringLiteral("offscreen") << QList<quint32>{0, 0, 0}
                                                      << QStringLiteral("s..") << QStringList{"R", "-", "1"}
                                                      << QStringLiteral("R-1");
    }

    void codeFromThePhysicalKeys()
    {
        QFETCH(QString, platform);
        QFETCH(QList<quint32>, nativeCodes);
        QFETCH(QString, shifted);
        QFETCH(QStringList, typed);
        QFETCH(QString, code);
        QString read;
        for (qsizetype i = 0; i < nativeCodes.size(); ++i) {
            Qt::KeyboardModifiers modifiers;
            if (shifted.at(i) == QLatin1Char('s')) {
                modifiers |= Qt::ShiftModifier;
            }
            if (shifted.at(i) == QLatin1Char('k')) {
                modifiers |= Qt::KeypadModifier;
            }
            // Qt::Key_unknown leaves the wedge only the native code, modifiers and typed text to
            // go by; the fourth argument carries the native code.
            const QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, modifiers, nativeCodes.at(i), 0, 0, typed.at(i));
            const std::optional<QString> character = KeyboardWedge::codeCharacter(platform, key);
            // Every key of a row must give a character; an empty optional here means the wedge
            // refused a key a gun would send.
            QVERIFY2(character, qPrintable(QStringLiteral("key %1").arg(i)));
            read += *character;
        }
        QCOMPARE(read, code);
        // Ctrl or Alt with a key is a shortcut, never part of a code.
        const QKeyEvent shortcut(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, nativeCodes.first(), 0, 0,
                                 QStringLiteral("c"));
        // The first key's native code with Ctrl gives no character.
        QVERIFY(!KeyboardWedge::codeCharacter(platform, shortcut));
    }

    void scannerScreenAcceptsOneCode()
    {
        // The fake camera stands in for a device, and the screen uses it only when set before the
        // screen is created.
        auto camera = std::make_shared<FakeCameraBarcodeScanner>();
        BarcodeScannerScreen::setCameraScanner(camera);
        QWidget window;
        window.resize(1440, 900);
        window.show();
        auto* screen = new BarcodeScannerScreen;
        QSignalSpy accepted(screen, &BarcodeScannerScreen::codeAccepted);
        QSignalSpy closed(screen, &ui::PageFrame::closed);
        ui::PageStack::push(&window, screen);
        // Pushing the screen is what starts the camera, with no problem message shown.
        QVERIFY(camera->isScanning());
        QVERIFY(screen->cameraMessage().isEmpty());
        const int beeps = sounds(ScanFeedback::Sound::accepted);
        const int buzzes = sounds(ScanFeedback::Sound::unmatched);

        // An empty detection and a blank one are both ignored.
        camera->detect({});
        camera->detect({QStringLiteral("   ")});
        QCOMPARE(accepted.count(), 0);
        // Of several codes in one detection only the first is taken, and the screen accepts once:
        // the later detection after it closed is not emitted.
        camera->detect({QStringLiteral(" ABC123 "), QStringLiteral("other")});
        camera->detect({QStringLiteral("second")});
        QCOMPARE(accepted.count(), 1);
        // The signal carries the code as detected, blanks and all, while the holder keeps the
        // trimmed form.
        QCOMPARE(accepted.first().first().toString(), QStringLiteral(" ABC123 "));
        QCOMPARE(ScannedBarcodeHolder::instance().value(), std::optional<QString>(QStringLiteral("ABC123")));
        QCOMPARE(closed.count(), 1);
        // Whoever opened the screen knows whether the code was of any use, and says so with the one sound.
        QCOMPARE(sounds(ScanFeedback::Sound::accepted), beeps);
        QCOMPARE(sounds(ScanFeedback::Sound::unmatched), buzzes);
        // The camera stops once the screen has closed, which may take further turns of the event
        // loop, hence the retrying check.
        QTRY_VERIFY(!camera->isScanning());
    }

    // Without a camera, or with a camera that refuses access, the screen explains why in a message
    // and points to the gun or the text field; the problem column matters only when a scanner is
    // set.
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
            // The failure is reported after the push, once the screen has started the camera and
            // is listening for its problems.
            camera->fail(CameraProblem(problem));
        }
        QCOMPARE(screen->cameraMessage(), message);
        auto* input = screen->findChild<QLineEdit*>("codeInput");
        // Return on an empty field accepts nothing; the typed code is then accepted and published
        // just like a camera code.
        QTest::keyClick(input, Qt::Key_Return); // nothing typed: nothing accepted
        QCOMPARE(accepted.count(), 0);
        input->setText(QStringLiteral("SKU-1"));
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(ScannedBarcodeHolder::instance().value(), std::optional<QString>(QStringLiteral("SKU-1")));
    }

    // A key held back while a scan may be starting goes where it was typed, whatever happens before it is sent on:
    // the keyboard moves to another field, a modal dialog opens, its field goes away, an input method adds text.
    void heldKeyGoesWhereItWasTyped_data()
    {
        QTest::addColumn<QString>("meanwhile"); // focusMoved, modalDialog, fieldDestroyed, inputMethod
        QTest::addColumn<QString>("first");     // the first field's text afterwards ("gone" once destroyed)
        QTest::addColumn<QString>("second");    // the second field's
        QTest::newRow("keyboard moved to another field") << "focusMoved" << "7" << "";
        QTest::newRow("modal dialog opened") << "modalDialog" << "7" << "";
        QTest::newRow("field destroyed, keyboard elsewhere") << "fieldDestroyed" << "gone" << "";
        QTest::newRow("input method's text after it") << "inputMethod" << "7é" << "";
    }

    void heldKeyGoesWhereItWasTyped()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Creating the wedge before any key is sent, so it sees the first keystroke.
        KeyboardWedge::instance();
        QWidget window;
        window.resize(600, 400);
        auto* layout = new QVBoxLayout(&window);
        // A QPointer lets the check below tell whether the field was deleted.
        QPointer<QLineEdit> a(new QLineEdit);
        auto* b = new QLineEdit;
        layout->addWidget(a);
        layout->addWidget(b);
        window.show();
        QVERIFY(focusIn(a));

        TimedKeys keys;
        keys.setWindow(window.windowHandle());
        // One character with no delay.
        keys.character(0, QLatin1Char('7'));
        // Nothing runs the event loop until the action is done: the key is still held whatever the machine's load.
        QCOMPARE(KeyboardWedge::instance().heldKeyCount(), 2);
        // The dialog is built for every row but opened only in the modal case.
        QDialog dialog(&window);
        if (meanwhile == QLatin1String("focusMoved")) {
            b->setFocus(Qt::OtherFocusReason);
        } else if (meanwhile == QLatin1String("modalDialog")) {
            dialog.setModal(true);
            dialog.open();
        } else if (meanwhile == QLatin1String("fieldDestroyed")) {
            // The field the key was typed into is deleted and focus moves on; the held key must
            // not land in the other field.
            delete a.data();
            b->setFocus(Qt::OtherFocusReason);
        } else if (meanwhile == QLatin1String("inputMethod")) {
            QInputMethodEvent composed;
            composed.setCommitString(QStringLiteral("é"));
            // Text committed by an input method to the first field lands after the held "7",
            // giving "7é".
            QCoreApplication::sendEvent(a, &composed);
        }
        // Waits until the wedge has released everything it held, whatever it did with it.
        QTRY_COMPARE(KeyboardWedge::instance().heldKeyCount(), 0);
        QCOMPARE(a ? a->text() : QStringLiteral("gone"), first);
        QCOMPARE(b->text(), second);
    }

    // A program kept busy makes every timer late; a person's key still reaches the field while it stays busy.
    void typingReachesTheFieldOnABusyMachine()
    {
        // The wedge must exist before the key, as in the test above.
        KeyboardWedge::instance();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit;
        layout->addWidget(field);
        window.show();
        QVERIFY(focusIn(field));
        // Work that holds the event loop for 60 ms at every turn, longer than a key is ever held back.
        QTimer busy;
        // A 0 ms timer fires on every turn of the event loop, so each turn sleeps 60 ms and any
        // timer the wedge relies on fires late.
        connect(&busy, &QTimer::timeout, this, [] { QThread::msleep(60); });
        busy.start(0);
        TimedKeys keys;
        keys.setWindow(window.windowHandle());
        keys.character(0, QLatin1Char('7'));
        // The typed 7 must arrive anyway, by retrying until it shows.
        QTRY_COMPARE(field->text(), QStringLiteral("7"));
        busy.stop();
    }

    // What is typed into a password is never held or read as a scan, however fast it comes: it is typed, and Enter
    // submits it.
    void passwordIsNeverAScan_data()
    {
        QTest::addColumn<bool>("revealed");
        QTest::newRow("hidden password") << false;
        QTest::newRow("revealed password") << true;
    }

    void passwordIsNeverAScan()
    {
        QFETCH(bool, revealed);
        QWidget window;
        window.resize(600, 400);
        auto* layout = new QVBoxLayout(&window);
        auto* password = new ui::PasswordField;
        password->setRevealed(revealed);
        layout->addWidget(password);
        // A receiver that takes every scan across the window, so a password typed at scanner pace
        // would be taken from the field if the wedge treated it as a scan.
        KeyboardWedge::takeScans(&window, [](const QString&) { return ui::ScanReceiver::Outcome::taken; },
                                 ui::ScanReceiver::Reach::wholeWindow);
        window.show();
        QVERIFY(focusIn(password));
        QSignalSpy scanned(&KeyboardWedge::instance(), &KeyboardWedge::scanned);
        QSignalSpy submitted(password, &QLineEdit::returnPressed);
        TimedKeys keys;
        keys.setWindow(window.windowHandle());
        // Five characters at scanner-like speed; none of them is held.
        keys.type({0, 8}, QStringLiteral("pass1"));
        QCOMPARE(KeyboardWedge::instance().heldKeyCount(), 0);
        keys.key(8, Qt::Key_Return, QStringLiteral("\r"));
        QCOMPARE(password->text(), QStringLiteral("pass1"));
        // Enter reaches the field as a submit, and the wedge reports no scan.
        QCOMPARE(submitted.size(), 1);
        QCOMPARE(scanned.size(), 0);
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
        auto* input = screen->findChild<QLineEdit*>("codeInput");
        // Retrying, because focus moves to the field once the page has opened.
        QTRY_COMPARE(QApplication::focusWidget(), input);
        TimedKeys keys;
        // A burst ended by Tab is accepted at once as a code, with nothing left behind in the
        // field.
        keys.gun(QStringLiteral("RF-10007"), Qt::Key_Tab);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(accepted.first().first().toString(), QStringLiteral("RF-10007"));
        QCOMPARE(input->text(), QString());
    }

    void bannerFollowsTheHolder()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* banner = new ScannedBarcodeBanner;
        layout->addWidget(banner);
        window.show();
        // The banner stays hidden until the holder has a code.
        QVERIFY(!banner->isVisible());
        ScannedBarcodeHolder::instance().publish(QStringLiteral(" 6281001 "));
        QVERIFY(banner->isVisible());
        // Shown text uses the trimmed code.
        QCOMPARE(banner->findChild<QLabel*>("scannedText")->text(), QStringLiteral("تم مسح الباركود: 6281001"));
        // Copy puts the bare code on the clipboard and confirms it with a transient message.
        banner->findChild<QPushButton*>("copyButton")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("6281001"));
        QCOMPARE(transientText(banner), QStringLiteral("تم نسخ الباركود."));
        // Hide clears the holder, and the banner hides because it follows the holder.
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
        // The order loads through the fixture's server, so the screen is ready only after a later
        // turn of the event loop.
        QTRY_VERIFY(screen->order().has_value());
        QVERIFY(screen->findChild<QPushButton*>("scanLineButton"));

        QVERIFY(!screen->matchScannedCode(QStringLiteral("SKU-1"))); // 111 is that line's key
        QCOMPARE(transientText(screen), QStringLiteral("الباركود SKU-1 لا يطابق أي مادة في هذا الطلب."));
        // The same letters in lower case do not match either.
        QVERIFY(!screen->matchScannedCode(QStringLiteral("abc123"))); // case counts

        // The scanned text is trimmed before matching, and the first of the two ABC123 lines, 12,
        // is the one marked.
        QCOMPARE(screen->matchScannedCode(QStringLiteral("  ABC123 ")), std::optional<qint64>(12));
        QCOMPARE(screen->matchedLineIds(), QSet<qint64>{12}); // only the first of two with that key
        QCOMPARE(transientText(screen), QStringLiteral("تمت مطابقة المادة: فولتارين"));
        // A matched card carries a "matched" property.
        QVERIFY(screen->findChild<QWidget*>("line_12")->property("matched").toBool());

        // Hiding the message first makes sure the check below sees a message shown by the second
        // match, not the first one still on screen.
        ui::TransientMessage::current(screen)->hide();
        // Scanning an already matched line still succeeds and shows the same message.
        QVERIFY(screen->matchScannedCode(QStringLiteral("ABC123")));
        QCOMPARE(transientText(screen), QStringLiteral("تمت مطابقة المادة: فولتارين"));
        QVERIFY(screen->matchScannedCode(QStringLiteral("111")));
        QCOMPARE(screen->matchedLineIds(), (QSet<qint64>{11, 12}));

        // Reloading forgets every match at once; once the order is back, its rebuilt cards are
        // unmarked.
        screen->reload();
        QVERIFY(screen->matchedLineIds().isEmpty());
        QTRY_VERIFY(screen->order().has_value());
        QVERIFY(!screen->findChild<QWidget*>("line_12")->property("matched").toBool());
    }

    // The camera path: the scanner screen closes with the code, the order screen matches it, and the worker hears
    // one sound that says how the match went.
    void scanButtonMatchesThroughTheScannerScreen_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<qint64>>("matched");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("buzzes");
        QTest::newRow("a line's code") << QStringLiteral(" 111 ") << QList<qint64>{11} << 1 << 0;
        QTest::newRow("no line's code") << QStringLiteral("SKU-9") << QList<qint64>{} << 0 << 1;
    }

    void scanButtonMatchesThroughTheScannerScreen()
    {
        QFETCH(QString, code);
        QFETCH(QList<qint64>, matched);
        QFETCH(int, beeps);
        QFETCH(int, buzzes);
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
        const int accepted = sounds(ScanFeedback::Sound::accepted);
        const int unmatched = sounds(ScanFeedback::Sound::unmatched);
        screen->findChild<QPushButton*>("scanLineButton")->click();
        // The scan button opens the scanner screen on top of the order screen.
        QVERIFY(qobject_cast<BarcodeScannerScreen*>(ui::PageStack::top(&window)));
        camera->detect({code});
        // The scanner screen closes with the code and the order screen is back on top.
        QTRY_COMPARE(ui::PageStack::top(&window), screen);
        // Waits for exactly one new sound of either kind, then checks which kind it was.
        QTRY_COMPARE(sounds(ScanFeedback::Sound::accepted) + sounds(ScanFeedback::Sound::unmatched),
                     accepted + unmatched + 1);
        QCOMPARE(screen->matchedLineIds(), QSet<qint64>(matched.begin(), matched.end()));
        QCOMPARE(sounds(ScanFeedback::Sound::accepted), accepted + beeps);
        QCOMPARE(sounds(ScanFeedback::Sound::unmatched), unmatched + buzzes);
        // Whether or not a line matched, the holder keeps the trimmed code.
        QCOMPARE(ScannedBarcodeHolder::instance().value(), std::optional<QString>(code.trimmed()));
    }

    // A picker's round: scan an item, type the count, scan the next without pressing anything in between. Each
    // scan moves the keyboard to its line's quantity, and no scan ever lands in the quantity that has it.
    void pickersRoundOnTheOrderScreen()
    {
        WarehouseFixture fixture;
        fixture.server.route("GET", orderPath, ScriptedAnswer::json(200, submittedOrder));
        QWidget window;
        window.resize(1440, 900);
        window.show();
        auto* screen = new OrderFulfilmentScreen(fixture.service, 9);
        ui::PageStack::push(&window, screen);
        QTRY_VERIFY(screen->order().has_value());
        // Focus starts on a button, so the first scan is not typed into any field.
        QVERIFY(focusIn(screen->findChild<QWidget*>("refreshButton")));
        TimedKeys keys;

        keys.gun(QStringLiteral("ABC123"));
        // The first ABC123 line is marked at once.
        QCOMPARE(screen->matchedLineIds(), QSet<qint64>{12});
        auto* second = screen->findChild<QLineEdit*>("quantity_12");
        QTRY_COMPARE(QApplication::focusWidget(), second);
        // The quantity's text is selected, so the count typed next replaces it.
        QVERIFY(second->hasSelectedText());
        // A person's single digit after 150 ms is typing, not a scan.
        keys.type({150}, QStringLiteral("2"));
        QTRY_COMPARE(second->text(), QStringLiteral("2"));

        // The short SKU of the first line, straight away: a scan, not a quantity.
        keys.gun(QStringLiteral("111"));
        // The gun's 111 is read as a scan even though the focused quantity field would accept 111.
        QCOMPARE(screen->matchedLineIds(), (QSet<qint64>{11, 12}));
        auto* first = screen->findChild<QLineEdit*>("quantity_11");
        QTRY_COMPARE(QApplication::focusWidget(), first);
        // Matching rebuilds the cards, so the quantity field is looked up again before reading it.
        second = screen->findChild<QLineEdit*>("quantity_12");
        QCOMPARE(second->text(), QStringLiteral("2"));

        // A code of no line says so and leaves the focused quantity as it was, selection and all.
        keys.gun(QStringLiteral("SKU-9"), Qt::Key_Tab);
        QCOMPARE(transientText(screen), QStringLiteral("الباركود SKU-9 لا يطابق أي مادة في هذا الطلب."));
        QCOMPARE(first->text(), QStringLiteral("10"));
        QCOMPARE(QApplication::focusWidget(), first);

        // The person's own 111 and Enter in that quantity is a quantity.
        keys.type({140, 120, 110}, QStringLiteral("111"), Qt::Key_Return, 130);
        QTRY_COMPARE(first->text(), QStringLiteral("111"));
        QCOMPARE(screen->matchedLineIds(), (QSet<qint64>{11, 12}));
        QCOMPARE(screen->findChild<QLineEdit*>("quantity_12")->text(), QStringLiteral("2"));
    }

    // A scan typed wherever the keyboard is. Each row: where the focus is and what it holds, how the keys come,
    // what the field holds afterwards, what became of the code, and the sound.
    void scanWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("focus");    // quantity, notes, scanButton, stockSearch, dialog, page, nowhere
        QTest::addColumn<QString>("before");   // the field's text before the keys
        QTest::addColumn<QString>("pace");     // gun, gunTab, gunLateEnter, gunStalled, person, pairs
        QTest::addColumn<QString>("keys");     // the characters; the gun adds its terminator
        QTest::addColumn<QString>("after");    // the field's text afterwards
        QTest::addColumn<QString>("effect");   // matched:<line ids>, published:<code>, searched:<code>, clicked, none
        QTest::addColumn<QString>("sound");    // accepted, unmatched, none

        const QString ean = QStringLiteral("6281001234567");
        // The quantity field shows "10" from the order and keeps it; the scanned characters do not
        // reach the field.
        QTest::newRow("quantity, gun") << "quantity" << "" << "gun" << "ABC123" << "10" << "matched:12"
                                       << "accepted";
        QTest::newRow("quantity, gun with Tab") << "quantity" << "" << "gunTab" << ean << "10" << "matched:15"
                                                << "accepted";
        // A burst half handled, then delayed 100 ms by the program, is still one scan.
        QTest::newRow("quantity, gun stalled 100 ms") << "quantity" << "" << "gunStalled" << ean << "10"
                                                      << "matched:15" << "accepted";
        QTest::newRow("quantity, gun's Enter on its own") << "quantity" << "" << "gunLateEnter" << "111" << "10"
                                                          << "matched:11" << "accepted";
        // The person's 7 goes after the shown 10, since the test puts the cursor at the end:
        // "107".
        QTest::newRow("quantity, person") << "quantity" << "" << "person" << "7" << "107" << "none" << "none";
        // Pairs typed 25 ms apart with 140 ms between them stay typing and append to the 10.
        QTest::newRow("quantity, quick pairs") << "quantity" << "" << "pairs" << "1234" << "101234" << "none"
                                               << "none";
        QTest::newRow("notes, gun") << "notes" << "تم" << "gun" << "111" << "تم" << "matched:11" << "accepted";
        QTest::newRow("notes, person") << "notes" << "" << "person" << "ok 2" << "ok 2" << "none" << "none";
        // A space inside a gun burst is part of the code and does not press the focused button;
        // the code matches no line, so it is published with the no-match sound.
        QTest::newRow("scan button, gun with a space") << "scanButton" << "" << "gun" << "AB 12" << ""
                                                       << "published:AB 12" << "unmatched";
        // A single space typed by a person presses the focused button, which opens the scanner
        // screen.
        QTest::newRow("scan button, person's space") << "scanButton" << "" << "person" << " " << "" << "clicked"
                                                     << "none";
        // A scan in the stock search replaces the old text and starts a search for the code.
        QTest::newRow("stock search, gun") << "stockSearch" << "panadol" << "gun" << ean << ean
                                           << "searched:" + ean << "accepted";
        QTest::newRow("stock search, gun stalled 100 ms") << "stockSearch" << "" << "gunStalled" << "RF-10001"
                                                          << "RF-10001" << "searched:RF-10001" << "accepted";
        // Quick pairs in the search field are typing, with no search request checked.
        QTest::newRow("stock search, quick pairs") << "stockSearch" << "" << "pairs" << "pana" << "pana" << "none"
                                                   << "none";
        // A gun burst in the dialog's field plays the no-match sound and leaves the field empty,
        // with nothing published.
        QTest::newRow("dialog, gun") << "dialog" << "" << "gun" << "RF-10001" << "" << "none" << "unmatched";
        QTest::newRow("dialog, person") << "dialog" << "" << "person" << "12" << "12" << "none" << "none";
        // A page that takes no scans gives the no-match sound too.
        QTest::newRow("page without scans, gun") << "page" << "" << "gun" << "RF-10001" << "" << "none"
                                                 << "unmatched";
        // With no focus anywhere, the window's own receiver takes the scan and publishes it, with
        // the accepted sound.
        QTest::newRow("nothing focused, gun") << "nowhere" << "" << "gun" << "RF-10001" << ""
                                              << "published:RF-10001" << "accepted";
    }

    void scanWhereverTheFocusIs()
    {
        QFETCH(QString, focus);
        QFETCH(QString, before);
        QFETCH(QString, pace);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        QFETCH(QString, effect);
        QFETCH(QString, sound);

        WarehouseFixture fixture;
        fixture.server.route("GET", orderPath, ScriptedAnswer::json(200, submittedOrder));
        // The stock tab requests products when it opens; the empty answer lets it finish loading.
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, noProducts));
        // The window of the home shell: the stock tab, and scans typed anywhere else in it published.
        QWidget window;
        window.resize(1440, 900);
        auto* layout = new QVBoxLayout(&window);
        auto* shell = new QWidget;
        auto* shellLayout = new QVBoxLayout(shell);
        auto* inventory = new InventoryScreen(fixture.service);
        shellLayout->addWidget(inventory);
        layout->addWidget(shell);
        // The receiver returns taken for every code, so the wedge counts any scan that reaches it
        // as accepted, as in the last data row.
        KeyboardWedge::takeScans(
            shell,
            [](const QString& code) {
                ScannedBarcodeHolder::instance().publish(code);
                return ui::ScanReceiver::Outcome::taken;
            },
            ui::ScanReceiver::Reach::wholeWindow);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The first product load is finished before any field is focused or requests are cleared.
        QTRY_VERIFY(!inventory->isLoading());

        OrderFulfilmentScreen* order = nullptr;
        std::unique_ptr<StockAdjustmentDialog> dialog;
        QWidget* field = nullptr;
        if (focus == QLatin1String("quantity") || focus == QLatin1String("notes") ||
            focus == QLatin1String("scanButton")) {
            order = new OrderFulfilmentScreen(fixture.service, 9);
            ui::PageStack::push(&window, order);
            QTRY_VERIFY(order->order().has_value());
            field = order->findChild<QWidget*>(focus == QLatin1String("quantity") ? "quantity_11"
                                               : focus == QLatin1String("notes")  ? "notesInput"
                                                                                   : "scanLineButton");
        } else if (focus == QLatin1String("stockSearch")) {
            field = inventory->findChild<QLineEdit*>("searchInput");
        } else if (focus == QLatin1String("dialog")) {
            // A stock dialog for an empty product, opened over the window as its own window.
            dialog = std::make_unique<StockAdjustmentDialog>(fixture.service, WarehouseProduct{}, &window);
            dialog->open();
            field = dialog->findChild<QLineEdit*>("quantityInput");
        } else if (focus == QLatin1String("page")) {
            // A bare page holding a plain field with no scan receiver of its own.
            auto* page = new ui::PageFrame(QStringLiteral("صفحة"));
            page->setContent(new QLineEdit);
            page->content()->setObjectName(QStringLiteral("pageField"));
            ui::PageStack::push(&window, page);
            field = page->content();
        }
        // Only the "nowhere" row has no field; every other field must be on screen before keys are
        // sent.
        QVERIFY(!field || field->isVisible());
        // An empty "before" leaves the quantity field with the 10 the order gave it.
        if (auto* line = qobject_cast<QLineEdit*>(field); line && !before.isEmpty()) {
            line->setText(before);
        }
        if (auto* notes = qobject_cast<QPlainTextEdit*>(field)) {
            notes->setPlainText(before);
            notes->moveCursor(QTextCursor::End);
        }
        // The cursor goes to the end with nothing selected, so person rows append to the existing
        // text.
        if (auto* line = qobject_cast<QLineEdit*>(field)) {
            line->deselect();
            line->end(false);
        }
        if (field) {
            QVERIFY(focusIn(field));
        } else {
            // For the "nowhere" row, focus is cleared and the test waits until no widget has it.
            if (QWidget* focused = QApplication::focusWidget()) {
                focused->clearFocus();
            }
            QTRY_VERIFY(!QApplication::focusWidget());
        }
        // A match rebuilds the order's cards: the field is found again, by its name, among those shown.
        const QString fieldName = field ? field->objectName() : QString();
        // Looks up the first visible field of that name, in the dialog when it is open, otherwise
        // in the window. Matching replaces the order cards, so a pointer taken before the keys
        // could be stale.
        const auto fieldText = [&window, &dialog, fieldName] {
            if (fieldName.isEmpty()) {
                return QString();
            }
            QWidget* scope = dialog ? static_cast<QWidget*>(dialog.get()) : &window;
            for (QWidget* shown : scope->findChildren<QWidget*>(fieldName)) {
                if (!shown->isVisible()) {
                    continue;
                }
                if (auto* line = qobject_cast<QLineEdit*>(shown)) {
                    return line->text();
                }
                if (auto* notes = qobject_cast<QPlainTextEdit*>(shown)) {
                    return notes->toPlainText();
                }
            }
            return QString();
        };
        const int accepted = sounds(ScanFeedback::Sound::accepted);
        const int unmatched = sounds(ScanFeedback::Sound::unmatched);
        // Only requests caused by the keys below remain, so a search can be counted as exactly
        // one.
        fixture.server.clearRequests();

        // Keys go to the window that has the keyboard: the dialog's own, when it is open.
        TimedKeys timeline;
        // The dialog is a window of its own, so keys must go to its window handle.
        timeline.setWindow((field ? field->window() : &window)->windowHandle());
        if (pace == QLatin1String("gun")) {
            timeline.gun(keys);
        } else if (pace == QLatin1String("gunTab")) {
            timeline.gun(keys, Qt::Key_Tab);
        } else if (pace == QLatin1String("gunLateEnter")) {
            // Fast digits, then Enter 120 ms after the last one.
            timeline.type({4}, keys, Qt::Key_Return, 120);
        } else if (pace == QLatin1String("gunStalled")) {
            // Half the code is handled, the program then stalls for 100 ms while the rest waits in the queue.
            const qsizetype half = keys.size() / 2;
            timeline.type({4}, keys.left(half));
            // The second half is queued, and the 100 ms sleep keeps it waiting while the program
            // is stalled.
            timeline.type({4}, keys.mid(half), Qt::Key_Return, 4, TimedKeys::Delivery::queued);
            QThread::msleep(100);
        } else if (pace == QLatin1String("person")) {
            timeline.type({130}, keys);
        } else if (pace == QLatin1String("pairs")) {
            timeline.type({140, 25}, keys);
        }

        // Rows without a sound are waited on by the field's text; rows with one, by the single new
        // sound, after which the text must already be final.
        if (sound == QLatin1String("none")) {
            QTRY_COMPARE(fieldText(), after);
        } else {
            QTRY_COMPARE(sounds(ScanFeedback::Sound::accepted) + sounds(ScanFeedback::Sound::unmatched),
                         accepted + unmatched + 1);
            QCOMPARE(fieldText(), after);
        }
        // Every held key has been released before the final checks, and the text is read again
        // after that.
        QTRY_COMPARE(KeyboardWedge::instance().heldKeyCount(), 0);
        QCOMPARE(fieldText(), after);
        QCOMPARE(sounds(ScanFeedback::Sound::accepted) - accepted, sound == QLatin1String("accepted") ? 1 : 0);
        QCOMPARE(sounds(ScanFeedback::Sound::unmatched) - unmatched, sound == QLatin1String("unmatched") ? 1 : 0);

        const QString kind = effect.section(QLatin1Char(':'), 0, 0);
        const QString value = effect.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("matched")) {
            // The expected value is a single line id, such as 12, and the matched line's quantity
            // takes the focus.
            QCOMPARE(order->matchedLineIds(), QSet<qint64>{value.toLongLong()});
            QTRY_COMPARE(QApplication::focusWidget(), order->findChild<QLineEdit*>("quantity_" + value));
        } else if (order) {
            QVERIFY(order->matchedLineIds().isEmpty());
        }
        if (kind == QLatin1String("published") || kind == QLatin1String("searched") ||
            kind == QLatin1String("matched")) {
            // A matched scan leaves its own code in the holder; a published or searched one leaves
            // the code from the effect column.
            QCOMPARE(ScannedBarcodeHolder::instance().value().value_or(QString()),
                     kind == QLatin1String("matched") ? keys : value);
        } else {
            QVERIFY(!ScannedBarcodeHolder::instance().value());
        }
        if (kind == QLatin1String("searched")) {
            QTRY_COMPARE(fixture.requestsTo("GET", productsPath).size(), 1);
            // The search request puts the code in the q parameter as it was scanned.
            QCOMPARE(fixture.requestsTo("GET", productsPath).first().target, productsPath + "?q=" + value.toLatin1());
        }
        // What a person typed is in the field's undo history, as typing; a scan left none there.
        const bool typedIntoField = sound == QLatin1String("none") && !after.isEmpty();
        QWidget* scope = dialog ? static_cast<QWidget*>(dialog.get()) : &window;
        for (QWidget* shown : fieldName.isEmpty() ? QList<QWidget*>() : scope->findChildren<QWidget*>(fieldName)) {
            if (auto* line = qobject_cast<QLineEdit*>(shown); line && line->isVisible()) {
                QCOMPARE(line->isUndoAvailable(), typedIntoField);
            }
            if (auto* notes = qobject_cast<QPlainTextEdit*>(shown); notes && notes->isVisible()) {
                QCOMPARE(notes->document()->isUndoAvailable(), typedIntoField);
            }
        }
        const bool scannerOpened = qobject_cast<BarcodeScannerScreen*>(ui::PageStack::top(&window)) != nullptr;
        // The scanner screen is open only in the row where a person's space pressed the scan
        // button.
        QCOMPARE(scannerOpened, kind == QLatin1String("clicked"));
        if (dialog) {
            // Even though the gun's burst ended with Enter.
            QVERIFY(dialog->isVisible()); // Enter did not press its default button
        }
    }

    // While the order loads, while a write runs, and once it is past review, the order screen takes no scans: no
    // mark, nothing published, the no-match sound.
    void orderScreenRefusesScansOutsideReview_data()
    {
        QTest::addColumn<QString>("state"); // loading, busy, confirmed
        QTest::newRow("loading") << "loading";
        QTest::newRow("busy with a write") << "busy";
        QTest::newRow("past review") << "confirmed";
    }

    void orderScreenRefusesScansOutsideReview()
    {
        QFETCH(QString, state);
        WarehouseFixture fixture;
        QByteArray body = submittedOrder;
        if (state == QLatin1String("confirmed")) {
            // Swapping the status puts the order past review while its lines stay the same.
            body.replace("\"submitted\"", "\"confirmed\"");
        }
        ScriptedAnswer answer = ScriptedAnswer::json(200, body);
        if (state == QLatin1String("loading")) {
            // The order request is never answered, so the screen stays loading.
            answer = ScriptedAnswer::neverAnswer();
        }
        fixture.server.route("GET", orderPath, answer);
        // The confirm request is never answered either, so a started write keeps the screen busy.
        fixture.server.route("POST", orderPath + "/confirm", ScriptedAnswer::neverAnswer());
        QWidget window;
        window.resize(1440, 900);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* screen = new OrderFulfilmentScreen(fixture.service, 9);
        ui::PageStack::push(&window, screen);
        if (state == QLatin1String("loading")) {
            // In the loading row the test waits only until the request has gone out.
            QTRY_COMPARE(fixture.server.requestCount(), 1);
        } else {
            QTRY_VERIFY(screen->order().has_value());
        }
        if (state == QLatin1String("busy")) {
            // Starting the confirm puts the screen in the busy state the scan is then sent into.
            screen->confirmQuantities();
            QVERIFY(screen->isBusy());
        }
        const int accepted = sounds(ScanFeedback::Sound::accepted);
        const int unmatched = sounds(ScanFeedback::Sound::unmatched);
        TimedKeys keys;
        keys.setWindow(window.windowHandle());
        keys.gun(QStringLiteral("111"));
        QCOMPARE(sounds(ScanFeedback::Sound::unmatched), unmatched + 1);
        QCOMPARE(sounds(ScanFeedback::Sound::accepted), accepted);
        QVERIFY(screen->matchedLineIds().isEmpty());
        // A refused scan is not published either: the holder stays empty.
        QVERIFY(!ScannedBarcodeHolder::instance().value());
    }
};

// Runs under a QApplication, since these tests show widgets and send keys to windows.
QTEST_MAIN(TestScanning)
#include "tst_Scanning.moc"
