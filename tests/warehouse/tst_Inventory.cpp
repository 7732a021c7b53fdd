/*
 * Drives the warehouse stock features end to end. It covers the parsing of stock rows and
 * movements, the texts their lists show and the request targets the service builds. It also covers
 * the behaviour of the inventory screen, the stock-adjustment and add-product dialogs, the
 * movement history and the master-catalogue picker. Most tests build a WarehouseFixture and script
 * its loopback server per method and path: enqueued answers are used first, in order, and then the
 * routed answer serves every later request. Each test then checks both what the widgets show and
 * which requests reached the server. WritesFail and deadBaseUrl give failures the server cannot
 * script.
 */
#include "core/TransportErrors.h"
#include "service/JsonTypeError.h"
#include "support/BaghdadTime.h"
#include "support/PaintedTexts.h"
#include "support/ShownText.h"
#include "support/TaskOutcome.h"
#include "support/WarehouseFixture.h"
#include "ui/Bidi.h"
#include "ui/PageStack.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/catalog/AddStockProductDialog.h"
#include "warehouse/catalog/CatalogListModel.h"
#include "warehouse/catalog/MasterCatalogPicker.h"
#include "warehouse/common/WarehouseIcons.h"
#include "warehouse/inventory/InventoryScreen.h"
#include "warehouse/inventory/MovementListModel.h"
#include "warehouse/inventory/StockAdjustmentDialog.h"
#include "warehouse/inventory/StockListModel.h"
#include "warehouse/inventory/StockMovementType.h"
#include "warehouse/inventory/StockMovementsScreen.h"
#include "warehouse/scanning/ScannedBarcodeHolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace talvo;
using namespace talvo::test;
using Json = nlohmann::ordered_json;

namespace {

// Keys for the scripted routes, and the bare target a read without query must have.
const QByteArray productsPath = "/api/v1/warehouse/products";
const QByteArray catalogPath = "/api/v1/warehouse/catalog/master-products";

// The tallest a row may be for ten of them to stand whole in the stock list of the program's 1440 x 900 window,
// about 530 pixels tall under the header, the search card and above the add button and the tab bar.
constexpr int desktopRowHeight = 53;

// Two stock rows shared by the screen tests. Row 7 has 3 available against a minimum of 3, so it
// is low stock, and it names its product by trade_name_ar. Row 8 has 40 against 10 and names its
// product only by name_ar. Several tests rely on this order: index 0 is product 7 and index 1 is
// product 8.
const QByteArray twoRows = R"({"data":[
    {"id":7,"product":{"trade_name_ar":"بنادول"},"available_quantity":3,"reserved_quantity":1,
     "minimum_stock_quantity":3,"unit_price_iqd":1500,"expiry_date":"2027-01-31"},
    {"id":8,"product":{"name_ar":"أموكسيسيلين"},"available_quantity":40,"reserved_quantity":0,
     "minimum_stock_quantity":10,"unit_price_iqd":250000}]})";

// Row menus are popups, so they are looked for among the application's top-level widgets rather
// than under the screen; the first visible one is returned, or nullptr.
QMenu* openMenu()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) {
            return menu;
        }
    }
    return nullptr;
}

// How a write ends when the loopback service cannot stage it: no answer in time, or a success whose body the
// client cannot read.
enum class WriteFault { timeout, unreadableSuccess };

// Reads pass through; every write ends with the given fault.
class WritesFail : public HttpTransport
{
public:
    // Reads are handed on to the wrapped transport, whose ownership is shared with the caller.
    WritesFail(std::shared_ptr<HttpTransport> reads, WriteFault fault) : m_reads(std::move(reads)), m_fault(fault) {}

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // Any method but GET throws before the wrapped transport is called, so the loopback server
        // never sees the write. This is why the time-out and unreadable-success cases expect zero
        // posts.
        if (request.method != "GET") {
            if (m_fault == WriteFault::timeout) {
                throw TimeoutError(request.url);
            }
            // Thrown for a write, the wrong-shape error makes the write look like a success whose
            // body could not be read.
            throw JsonTypeError(QStringLiteral("the answer to the write is not an object"));
        }
        co_return co_await m_reads->send(std::move(request));
    }

private:
    std::shared_ptr<HttpTransport> m_reads;
    WriteFault m_fault;
};

// The ways a write of the stock dialogs can end other than in success.
enum class WriteEnd { timeout, unreadableSuccess, closedUnanswered, answerCutShort, refused, offline, noConnection };

// An address on this machine where nothing listens.
QString deadBaseUrl()
{
    // A server is opened only to learn a free port. It closes at the end of the inner block, so
    // the URL returned points at a port where nothing is listening any more.
    quint16 port = 0;
    {
        LoopbackHttpServer closed;
        port = closed.port();
    }
    return QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port);
}

} // namespace

// The stock tab, the adjustment dialog, the movement history, the catalogue picker and the add-product form,
// over a loopback service through the real client stack.
class TestInventory : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the local zone that the movement times are shown in and applies the program's theme,
    // so the widgets are laid out and sized as in the program.
    void initTestCase()
    {
        useBaghdadTime();
        ui::Theme::apply(*qApp);
    }

    // Worked cases for the available quantity. With available_quantity absent it is stock minus
    // reserved: 10 - 4 = 6. When reservations exceed stock, 5 - 7 is held at 0. An explicit 0 wins
    // over a stock_quantity of 8. A null or fractional value falls back to stock_quantity (3 and
    // 4), and the text "9" reads as 9. Low stock means available at or below the minimum, which
    // defaults to 0. So 0 against no minimum is low, 6 is not, and 5 against 5 is low.
    void availableQuantity_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<bool>("lowStock");
        QTest::newRow("given") << QByteArray(R"({"available_quantity":12,"minimum_stock_quantity":5})") << qint64(12)
                               << false;
        QTest::newRow("given as text") << QByteArray(R"({"available_quantity":"9"})") << qint64(9) << false;
        QTest::newRow("given zero, stock says more")
            << QByteArray(R"({"available_quantity":0,"stock_quantity":8,"minimum_stock_quantity":1})") << qint64(0)
            << true;
        QTest::newRow("absent, worked out") << QByteArray(R"({"stock_quantity":10,"reserved_quantity":4})")
                                            << qint64(6) << false;
        QTest::newRow("absent, reservations exceed stock")
            << QByteArray(R"({"stock_quantity":5,"reserved_quantity":7})") << qint64(0) << true;
        QTest::newRow("null") << QByteArray(R"({"available_quantity":null,"stock_quantity":3})") << qint64(3) << false;
        QTest::newRow("fractional") << QByteArray(R"({"available_quantity":2.5,"stock_quantity":4})") << qint64(4)
                                    << false;
        QTest::newRow("equal to the minimum")
            << QByteArray(R"({"available_quantity":5,"minimum_stock_quantity":5})") << qint64(5) << true;
    }

    void availableQuantity()
    {
        QFETCH(QByteArray, row);
        QFETCH(qint64, available);
        QFETCH(bool, lowStock);
        // The row's JSON is parsed exactly as it would arrive inside a list answer.
        const WarehouseProduct product = WarehouseProduct::parse(Json::parse(row.toStdString()));
        QCOMPARE(product.availableQuantity, available);
        QCOMPARE(product.isLowStock(), lowStock);
    }

    // The subtitle has two lines: the available, reserved and reorder counts, then the price and
    // the expiry. The expiry date is wrapped for left-to-right reading. An empty expiry drops its
    // part, separator included. The trade name is preferred over name_ar, a null product gets the
    // generic name, and absent numbers read as 0.
    void rowTexts_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("trade name, expiry") << QByteArray(R"({"product":{"trade_name_ar":"بنادول","name_ar":"باراسيتامول"},
            "available_quantity":3,"reserved_quantity":1,"minimum_stock_quantity":2,"unit_price_iqd":1500,
            "expiry_date":"2027-01-31"})") << QStringLiteral("بنادول")
                                            << QStringLiteral("متاح 3 • محجوز 1 • حد الطلب 2\n1500 د.ع • انتهاء ") +
                                                   ui::Bidi::leftToRight(QStringLiteral("2027-01-31"));
        QTest::newRow("generic name, no expiry")
            << QByteArray(R"({"product":{"name_ar":"باراسيتامول"},"unit_price_iqd":1250000,"expiry_date":""})")
            << QStringLiteral("باراسيتامول") << QStringLiteral("متاح 0 • محجوز 0 • حد الطلب 0\n1250000 د.ع");
        QTest::newRow("no product") << QByteArray(R"({"product":null})") << QStringLiteral("مادة")
                                    << QStringLiteral("متاح 0 • محجوز 0 • حد الطلب 0\n0 د.ع");
    }

    void rowTexts()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, name);
        QFETCH(QString, subtitle);
        const WarehouseProduct product = WarehouseProduct::parse(Json::parse(row.toStdString()));
        QCOMPARE(product.name, name);
        QCOMPARE(StockListModel::subtitle(product), subtitle);
    }

    // Search text is trimmed, and a blank search adds no q. The chip adds low_stock=1 after q, and
    // Arabic search text is sent as percent-encoded UTF-8.
    void stockQuery_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("lowStock");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("nothing") << QString() << false << QByteArray("/api/v1/warehouse/products");
        QTest::newRow("blank search") << QStringLiteral("   ") << false << QByteArray("/api/v1/warehouse/products");
        QTest::newRow("search and chip") << QStringLiteral("  abc ") << true
                                         << QByteArray("/api/v1/warehouse/products?q=abc&low_stock=1");
        QTest::newRow("chip only") << QString() << true << QByteArray("/api/v1/warehouse/products?low_stock=1");
        QTest::newRow("arabic search") << QStringLiteral("بنا") << false
                                       << QByteArray("/api/v1/warehouse/products?q=%D8%A8%D9%86%D8%A7");
    }

    void stockQuery()
    {
        QFETCH(QString, search);
        QFETCH(bool, lowStock);
        QFETCH(QByteArray, target);
        WarehouseFixture fixture;
        // The routed answer serves every request; only the last target matters here.
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, twoRows));
        const auto outcome = runTask(fixture.service.listWarehouseProducts(search, lowStock));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->items.size(), 2);
        QCOMPARE(fixture.server.requests().last().target, target);
    }

    // The third argument asks for a page. Page 2 appears as page=2 after q, while the first page
    // goes without a page member, as stockQuery shows.
    void laterPagesAskForThePage()
    {
        WarehouseFixture fixture;
        fixture.server.route("GET", productsPath,
                             ScriptedAnswer::json(200, R"({"current_page":2,"last_page":3,"data":[{"id":1}]})"));
        const auto outcome = runTask(fixture.service.listWarehouseProducts(QStringLiteral("x"), false, 2));
        QVERIFY(outcome.ok());
        // Both checks are read from the answer's current_page 2 and last_page 3.
        QVERIFY(outcome.value->answers(2));
        QVERIFY(outcome.value->page.hasNext());
        QCOMPARE(fixture.server.requests().last().target, QByteArray("/api/v1/warehouse/products?q=x&page=2"));
    }

    // Only a positive whole number with a non-blank reason is accepted. Spaces around either are
    // trimmed, and the trimmed reason is what would be sent.
    void adjustmentInput_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<qint64>("sent"); // 0: refused
        QTest::newRow("plain") << QStringLiteral("5") << QStringLiteral("جرد") << qint64(5);
        QTest::newRow("blanks around") << QStringLiteral(" 12 ") << QStringLiteral("  تالف  ") << qint64(12);
        QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("جرد") << qint64(0);
        QTest::newRow("negative") << QStringLiteral("-3") << QStringLiteral("جرد") << qint64(0);
        QTest::newRow("fraction") << QStringLiteral("2.5") << QStringLiteral("جرد") << qint64(0);
        QTest::newRow("letters") << QStringLiteral("خمسة") << QStringLiteral("جرد") << qint64(0);
        QTest::newRow("empty") << QString() << QStringLiteral("جرد") << qint64(0);
        QTest::newRow("blank reason") << QStringLiteral("4") << QStringLiteral("   ") << qint64(0);
    }

    void adjustmentInput()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, reason);
        QFETCH(qint64, sent);
        // The movement type is passed through untouched, whatever the combo box would show.
        const auto input = StockAdjustmentDialog::readInput(QStringLiteral("correction"), quantity, reason);
        QCOMPARE(input.has_value(), sent > 0);
        if (input) {
            QCOMPARE(input->quantity, sent);
            QCOMPARE(input->reason, reason.trimmed());
            QCOMPARE(input->movementType, QStringLiteral("correction"));
        }
    }

    // A gun ends its scan with Enter, and people press Enter after a number: neither may submit the form.
    // Ctrl+Enter submits, and the check it runs leaves the half-filled form open at the field still missing.
    void enterInAFieldMovesOnAndOnlyCtrlEnterSubmits_data()
    {
        // Each row names the form, the field typed into, the field Enter should move to, and the
        // required field the Ctrl+Enter check should stop at.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("missing");
        QTest::newRow("quantity of an adjustment") << QStringLiteral("adjustment") << QStringLiteral("quantityInput")
                                                   << QStringLiteral("12") << QStringLiteral("reasonInput")
                                                   << QStringLiteral("reason");
        QTest::newRow("scan into the add form") << QStringLiteral("add") << QStringLiteral("skuInput")
                                                << QStringLiteral("RF-10001") << QStringLiteral("shelfInput")
                                                << QStringLiteral("unitPrice");
    }

    void enterInAFieldMovesOnAndOnlyCtrlEnterSubmits()
    {
        QFETCH(QString, form);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, next);
        QFETCH(QString, missing);
        WarehouseFixture fixture;
        std::unique_ptr<QDialog> dialog;
        if (form == QStringLiteral("adjustment")) {
            // A default product is enough, since no request may be sent in this test.
            dialog = std::make_unique<StockAdjustmentDialog>(fixture.service, WarehouseProduct{});
        } else {
            MasterProduct product;
            product.id = 5;
            product.name = QStringLiteral("بنادول");
            // The add form is given only an id and a name, so its required price is still empty
            // when Ctrl+Enter runs the check.
            dialog = std::make_unique<AddStockProductDialog>(fixture.service, product);
        }
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* input = dialog->findChild<QLineEdit*>(field);
        QVERIFY(input);
        input->setFocus();
        QTest::keyClicks(input, typed);
        // A plain Return must neither accept the dialog nor change what was typed; focus moves on
        // to the next field.
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->result(), 0);
        QCOMPARE(input->text(), typed);
        QVERIFY(dialog->focusWidget());
        QCOMPARE(dialog->focusWidget()->objectName(), next);
        // Ctrl+Enter is pressed in the field focus moved to, so it has to submit from any field,
        // not only from the one typed into.
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(dialog->isVisible());
        // The error label and the input are found by the field's name plus a suffix, so the object
        // names must keep that pattern.
        QVERIFY(dialog->findChild<QLabel*>(missing + QStringLiteral("Error"))->isVisible());
        QCOMPARE(dialog->focusWidget()->objectName(), missing + QStringLiteral("Input"));
        QCOMPARE(input->text(), typed);
        // The refused check and the plain Enter together sent nothing to the server.
        QCOMPARE(fixture.server.requestCount(), 0);
    }

    // An absent movement_type is labelled as an inventory correction. A type not in the table is
    // shown as its raw code.
    void movementLabels_data()
    {
        QTest::addColumn<QByteArray>("movement");
        QTest::addColumn<QString>("label");
        QTest::newRow("absent type") << QByteArray("{}") << QStringLiteral("تصحيح جرد");
        QTest::newRow("opening") << QByteArray(R"({"movement_type":"opening_balance"})") << QStringLiteral("رصيد افتتاحي");
        QTest::newRow("in") << QByteArray(R"({"movement_type":"adjustment_in"})") << QStringLiteral("إضافة مخزون");
        QTest::newRow("out") << QByteArray(R"({"movement_type":"adjustment_out"})") << QStringLiteral("إخراج مخزون");
        QTest::newRow("sale") << QByteArray(R"({"movement_type":"sale"})") << QStringLiteral("بيع / تأكيد طلب");
        QTest::newRow("return in") << QByteArray(R"({"movement_type":"return_in"})") << QStringLiteral("مرتجع داخل");
        QTest::newRow("return out") << QByteArray(R"({"movement_type":"return_out"})") << QStringLiteral("مرتجع خارج");
        QTest::newRow("unknown") << QByteArray(R"({"movement_type":"transfer"})") << QStringLiteral("transfer");
    }

    void movementLabels()
    {
        QFETCH(QByteArray, movement);
        QFETCH(QString, label);
        const StockMovement parsed = StockMovement::parse(Json::parse(movement.toStdString()));
        QCOMPARE(StockMovementType::historyLabel(parsed.movementType), label);
    }

    void manualTypesInDialogOrder()
    {
        // The three types the adjustment dialog offers, in the combo box's index order. The dialog
        // tests choose index 1 and expect adjustment_out to be sent.
        const auto& types = StockMovementType::manualTypes();
        QCOMPARE(types.size(), 3);
        QCOMPARE(types.at(0).type, QStringLiteral("adjustment_in"));
        QCOMPARE(types.at(0).dialogLabel, QStringLiteral("إضافة كمية"));
        QCOMPARE(types.at(1).dialogLabel, QStringLiteral("إخراج كمية"));
        QCOMPARE(types.at(2).dialogLabel, QStringLiteral("تصحيح جرد"));
    }

    // The subtitle is the reason line, then the time and creator line. The delta always carries a
    // sign, 0 included.
    void movementTexts_data()
    {
        QTest::addColumn<QByteArray>("movement");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("delta");
        // The reason follows a right-to-left mark and the time a left-to-right one, so that a Latin reason
        // still reads right to left and date and hour keep their order.
        const QString rtl = ui::Bidi::rightToLeftMark;
        // These marks are plain characters in the compared text, so any change to the marks the
        // screen inserts fails every row.
        const QString ltr = ui::Bidi::leftToRightMark;
        // The service's UTC time reads as the local (here Baghdad's) date and minute.
        QTest::newRow("full") << QByteArray(R"({"quantity_delta":-4,"reason":"تالف","created_at":"2025-03-01T09:15:00Z",
            "created_by":{"name":"أحمد"}})") << rtl + QStringLiteral("تالف\n") + ltr + QStringLiteral("2025-03-01 12:15 • أحمد")
                              << QStringLiteral("-4");
        // 21:32:59 UTC on 15 December plus three hours is 00:32 on the 16th. The date moves
        // forward, and the seconds and microseconds are dropped.
        QTest::newRow("microseconds, past local midnight")
            << QByteArray(R"({"quantity_delta":2,"reason":"جرد","created_at":"2026-12-15T21:32:59.000000Z"})")
            << rtl + QStringLiteral("جرد\n") + ltr + QStringLiteral("2026-12-16 00:32") << QStringLiteral("+2");
        // A time that does not parse is shown as received.
        QTest::newRow("not a time") << QByteArray(R"({"quantity_delta":1,"reason":"جرد","created_at":"أمس"})")
                                    << rtl + QStringLiteral("جرد\n") + ltr + QStringLiteral("أمس") << QStringLiteral("+1");
        QTest::newRow("Latin reason, date only") << QByteArray(R"({"quantity_delta":3,"reason":"box 4","created_at":"2025-03-01"})")
                                              << rtl + QStringLiteral("box 4\n") + ltr + QStringLiteral("2025-03-01")
                                              << QStringLiteral("+3");
        // An empty reason gets the placeholder and an empty time a dash. An empty creator name is
        // dropped together with its separator.
        QTest::newRow("empty time, empty creator")
            << QByteArray(R"({"quantity_delta":0,"reason":"","created_at":"","created_by":{"name":""}})")
            << rtl + QStringLiteral("بدون ملاحظة\n") + ltr + QStringLiteral("—") << QStringLiteral("+0");
        // Only the separator turns into a space; a time that is no ISO text keeps its letters.
        QTest::newRow("T elsewhere") << QByteArray(R"({"quantity_delta":1,"reason":"جرد","created_at":"Tue 2025-03-01"})")
                                     << rtl + QStringLiteral("جرد\n") + ltr + QStringLiteral("Tue 2025-03-01")
                                     << QStringLiteral("+1");
        // CR and LF each become a space, hence two spaces between the words, so the reason stays
        // on one line.
        QTest::newRow("reason over two lines") << QByteArray(R"({"quantity_delta":1,"reason":"جرد\r\nسنوي","created_at":"أمس"})")
                                               << rtl + QStringLiteral("جرد  سنوي\n") + ltr + QStringLiteral("أمس")
                                               << QStringLiteral("+1");
        // A null creator and absent members give the same placeholders as empty ones.
        QTest::newRow("no reason, no time") << QByteArray(R"({"created_by":null})")
                                 << rtl + QStringLiteral("بدون ملاحظة\n") + ltr + QStringLiteral("—") << QStringLiteral("+0");
    }

    void movementTexts()
    {
        QFETCH(QByteArray, movement);
        QFETCH(QString, subtitle);
        QFETCH(QString, delta);
        const StockMovement parsed = StockMovement::parse(Json::parse(movement.toStdString()));
        QCOMPARE(StockMovementsScreen::subtitle(parsed), subtitle);
        // The delta text is built from the number alone.
        QCOMPARE(StockMovementsScreen::deltaText(parsed.quantityDelta), delta);
    }

    // The fields are given in the order of the form's Field indices. The price is required while
    // an opening of 0 is allowed. bonus_quantity defaults to 0. Cost, SKU, shelf and expiry are
    // added only when non-blank after trimming; a cost of 0 is still added, and the expiry is not
    // checked as a date. Letters, negatives or fractions in any number refuse the whole form.
    void addProductBody_data()
    {
        QTest::addColumn<QStringList>("fields"); // opening, price, cost, minimum, bonus, sku, shelf, expiry
        QTest::addColumn<QByteArray>("body");    // empty: refused
        // The required members always appear in this order, with bonus_quantity written as 0 when
        // left empty.
        QTest::newRow("required only, bonus cleared")
            << QStringList{"0", "0", "", "0", "", "", "", ""}
            << QByteArray(R"({"product_id":42,"opening_quantity":0,"unit_price_iqd":0,"minimum_stock_quantity":0,)"
                          R"("bonus_quantity":0})");
        QTest::newRow("every optional member")
            << QStringList{" 10 ", "1500", "0", "5", "2", " 6281 ", "A-3", "2027-01-31"}
            << QByteArray(R"({"product_id":42,"opening_quantity":10,"unit_price_iqd":1500,"minimum_stock_quantity":5,)"
                          R"("bonus_quantity":2,"cost_price_iqd":0,"sku":"6281","shelf_location":"A-3",)"
                          R"("expiry_date":"2027-01-31"})");
        // Blank optional numbers are treated as absent, not as errors, while an unchecked expiry
        // text such as soon passes through.
        QTest::newRow("blank optional numbers, unchecked texts")
            << QStringList{"1", "2", " ", "", "", "", " ", "soon"}
            << QByteArray(R"({"product_id":42,"opening_quantity":1,"unit_price_iqd":2,"minimum_stock_quantity":0,)"
                          R"("bonus_quantity":0,"expiry_date":"soon"})");
        QTest::newRow("unreadable cost") << QStringList{"1", "2", "abc", "0", "0", "", "", ""} << QByteArray();
        QTest::newRow("unreadable reorder level") << QStringList{"1", "2", "", "x", "0", "", "", ""} << QByteArray();
        QTest::newRow("negative bonus") << QStringList{"1", "2", "", "0", "-1", "", "", ""} << QByteArray();
        QTest::newRow("negative cost") << QStringList{"1", "2", "-5", "0", "0", "", "", ""} << QByteArray();
        QTest::newRow("price left empty") << QStringList{"0", "", "", "0", "0", "", "", ""} << QByteArray();
        QTest::newRow("negative opening") << QStringList{"-1", "5", "", "0", "0", "", "", ""} << QByteArray();
        QTest::newRow("fractional price") << QStringList{"1", "2.5", "", "0", "0", "", "", ""} << QByteArray();
    }

    void addProductBody()
    {
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, body);
        AddStockProductDialog::FieldTexts texts;
        // fieldCount must match the eight texts each row gives.
        for (int i = 0; i < AddStockProductDialog::fieldCount; ++i) {
            texts[i] = fields.at(i);
        }
        // 42 is the catalogue product id and comes first in the body.
        const std::optional<NewStockProduct> product = AddStockProductDialog::readForm(42, texts);
        QCOMPARE(product.has_value(), !body.isEmpty());
        if (product) {
            // Dumped text is compared, so the order of members is checked as well as their values.
            QCOMPARE(QByteArray::fromStdString(product->body().dump()), body);
        }
    }

    // Non-blank parts are joined with a bullet, and parts that are null or blank after trimming
    // are dropped. With no part left, the subtitle falls back to the product number text with the
    // id.
    void catalogueSubtitle_data()
    {
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("all") << QByteArray(R"({"id":3,"scientific_name_ar":"باراسيتامول","strength":"500 mg",
            "dosage_form":"أقراص","pack_size":"20","barcode":"6281"})")
                             << QStringLiteral("باراسيتامول • 500 mg • أقراص • 20 • 6281");
        QTest::newRow("some blank") << QByteArray(R"({"id":3,"strength":" ","dosage_form":"شراب","barcode":null})")
                                    << QStringLiteral("شراب");
        QTest::newRow("none") << QByteArray(R"({"id":77,"strength":""})") << QStringLiteral("رقم المادة: 77");
    }

    void catalogueSubtitle()
    {
        QFETCH(QByteArray, product);
        QFETCH(QString, subtitle);
        QCOMPARE(CatalogListModel::subtitle(MasterProduct::parse(Json::parse(product.toStdString()))), subtitle);
    }

    // Row 7 is low stock and gets the low-stock glyph, while row 8 gets the plain product glyph.
    // The first load asks without any query.
    void listShowsRowsWithTheirIcons()
    {
        WarehouseFixture fixture;
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, twoRows));
        InventoryScreen screen(fixture.service);
        screen.resize(1200, 800);
        screen.show();
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(screen.products().size(), 2);
        auto* list = screen.findChild<QListView*>("stockList");
        QCOMPARE(screen.findChild<QStackedWidget*>("inventoryStack")->currentWidget()->objectName(),
                 QStringLiteral("stockPage"));
        QVERIFY(list->isVisible());
        QCOMPARE(list->model()->index(0, 0).data(StockListModel::GlyphRole).toInt(),
                 int(WarehouseIcons::Glyph::lowStock));
        QCOMPARE(list->model()->index(1, 0).data(StockListModel::GlyphRole).toInt(),
                 int(WarehouseIcons::Glyph::product));
        QCOMPARE(fixture.server.requests().last().target, productsPath);
    }

    void failingLoadShowsTheMessageAndTheNextLoadClearsIt()
    {
        WarehouseFixture fixture;
        // First load gives two rows, the reload gets a 422, and every later reload gets an empty
        // list.
        fixture.server.enqueue("GET", productsPath, ScriptedAnswer::json(200, twoRows));
        fixture.server.enqueue("GET", productsPath, ScriptedAnswer::json(422, R"({"message":"نص البحث أطول من المسموح."})"));
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, R"({"data":[]})"));
        InventoryScreen screen(fixture.service);
        QTRY_VERIFY(!screen.isLoading());
        screen.reload();
        QTRY_VERIFY(!screen.isLoading());
        // The 422 answer's message member is what the screen shows.
        QCOMPARE(screen.errorText(), std::optional<QString>(QStringLiteral("نص البحث أطول من المسموح.")));
        QCOMPARE(screen.findChild<QLabel*>("errorText")->text(), QStringLiteral("نص البحث أطول من المسموح."));
        // A failed reload leaves the rows of the previous load in the model while the error is
        // shown.
        QCOMPARE(screen.products().size(), 2); // kept, not shown
        screen.reload();
        // Checked before the load finishes: the error is cleared as soon as the next reload
        // starts.
        QVERIFY(!screen.errorText());
        QTRY_VERIFY(!screen.isLoading());
        QVERIFY(screen.products().isEmpty());
    }

    // The low-stock chip, the typed search and a scanned code combine into one query, and each
    // change sends a new read.
    void chipSearchAndScanTogether()
    {
        WarehouseFixture fixture;
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, twoRows));
        InventoryScreen screen(fixture.service);
        QTRY_VERIFY(!screen.isLoading());
        screen.findChild<QPushButton*>("lowStockChip")->click();
        QTRY_VERIFY(!screen.isLoading());
        // The chip alone gives low_stock=1 with no q.
        QCOMPARE(fixture.server.requests().last().target, productsPath + "?low_stock=1");

        auto* search = screen.findChild<QLineEdit*>("searchInput");
        search->setText(QStringLiteral(" panadol "));
        // Enter sends the trimmed text and keeps the chip's filter.
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(fixture.server.requests().last().target, productsPath + "?q=panadol&low_stock=1");

        // A scanned code replaces the search and searches within the low-stock rows.
        ScannedBarcodeHolder::instance().setValue(std::nullopt);
        // The holder is reset first so an earlier value cannot make this publish a repeat. The
        // published code is trimmed into the search field and searched with the chip still on.
        ScannedBarcodeHolder::instance().publish(QStringLiteral(" 6281001 "));
        QCOMPARE(search->text(), QStringLiteral("6281001"));
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(fixture.server.requests().last().target, productsPath + "?q=6281001&low_stock=1");
        // The same code again changes nothing; clearing it searches for nothing.
        const int before = fixture.server.requestCount();
        // The repeated code and the clearing together leave the field and the request count as
        // they were.
        ScannedBarcodeHolder::instance().publish(QStringLiteral("6281001"));
        ScannedBarcodeHolder::instance().setValue(std::nullopt);
        QCOMPARE(search->text(), QStringLiteral("6281001"));
        // A search the scans had started would be sent before a reload asked now.
        screen.reload();
        // Exactly one request for the reload, and after every answer has gone out there is still
        // only one. Had the repeat or the clearing queued a search, a second request would show
        // here.
        QTRY_COMPARE(fixture.server.requestCount(), before + 1);
        QVERIFY(fixture.server.waitForAnswers());
        QCOMPARE(fixture.server.requestCount(), before + 1);
        QCOMPARE(fixture.server.requests().last().target, productsPath + "?q=6281001&low_stock=1");
    }

    // Ctrl+F from anywhere on the tab puts the keyboard in the search; typing there searches once the typing
    // pauses, with one request for the whole word rather than one per key.
    void typingSearchesOnceThePauseEnds()
    {
        // Run in a full-size active window so Ctrl+F and focus behave as in the program.
        WarehouseFixture fixture;
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, twoRows));
        QWidget window;
        window.resize(1440, 900);
        auto* screen = new InventoryScreen(fixture.service, &window);
        screen->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(!screen->isLoading());
        auto* list = screen->findChild<QListView*>("stockList");
        auto* search = screen->findChild<QLineEdit*>("searchInput");
        search->setText(QStringLiteral("قديم"));
        list->setFocus();
        // Ctrl+F is sent to the list, not to the search field, and must still land in the field
        // with its old text selected.
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), search);
        QCOMPARE(search->selectedText(), QStringLiteral("قديم"));

        // Only product reads are counted, from after the initial load.
        const int before = fixture.requestsTo("GET", productsPath).size();
        QTest::keyClicks(search, QStringLiteral("pana"));
        // The selected old text is replaced by the typing, and the four keys yield a single
        // request once the pause ends.
        QTRY_COMPARE(fixture.requestsTo("GET", productsPath).size(), before + 1);
        QCOMPARE(fixture.requestsTo("GET", productsPath).last().target, productsPath + "?q=pana");
        QTRY_VERIFY(!screen->isLoading());
        // Still one request after the load ends, so the keys did not each start a search.
        QCOMPARE(fixture.requestsTo("GET", productsPath).size(), before + 1);
        QCOMPARE(search->text(), QStringLiteral("pana"));

        // Enter during the pause searches at once, and the pause then adds nothing.
        QTest::keyClicks(search, QStringLiteral("d"));
        QTest::keyClick(search, Qt::Key_Return);
        // The pause timer, found by its object name, is stopped by Enter, so it cannot send the
        // same search a second time.
        QVERIFY(!screen->findChild<QTimer*>("searchPause")->isActive());
        // Only Enter's search is added: two in all since the count was taken.
        QTRY_COMPARE(fixture.requestsTo("GET", productsPath).size(), before + 2);
    }

    void scrollingToTheEndReadsTheNextPage()
    {
        WarehouseFixture fixture;
        // Fifty rows on page 1 of 2, then a single row 51 on page 2.
        Json first = {{"current_page", 1}, {"last_page", 2}, {"data", Json::array()}};
        Json second = {{"current_page", 2}, {"last_page", 2}, {"data", Json::array()}};
        for (int i = 1; i <= 50; ++i) {
            first["data"].push_back({{"id", i}, {"product", {{"name_ar", "مادة " + std::to_string(i)}}}});
        }
        second["data"].push_back({{"id", 51}});
        fixture.server.enqueue("GET", productsPath, ScriptedAnswer::json(200, QByteArray::fromStdString(first.dump())));
        fixture.server.enqueue("GET", productsPath,
                               ScriptedAnswer::json(200, QByteArray::fromStdString(second.dump())));
        InventoryScreen screen(fixture.service);
        screen.resize(1200, 800);
        screen.show();
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(screen.products().size(), 50);
        // The first answer's last_page of 2 tells the screen there is more to read.
        QVERIFY(screen.hasMorePages());
        auto* list = screen.findChild<QListView*>("stockList");
        // Reaching the end of the list is what triggers the read of page 2; no other call asks for
        // it.
        list->scrollToBottom();
        QTRY_COMPARE(screen.products().size(), 51);
        QVERIFY(!screen.hasMorePages());
        // The next page is asked for with no search and no chip, as page=2 alone.
        QCOMPARE(fixture.server.requests().last().target, productsPath + "?page=2");
    }

    void adjustmentIsSentAndTheListReloads()
    {
        WarehouseFixture fixture;
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, twoRows));
        // Product 8 is the second row of twoRows, so its menu is opened by index 1.
        fixture.server.route("POST", productsPath + "/8/stock-adjustments",
                             ScriptedAnswer::json(201, R"({"message":"تم"})"));
        QWidget window;
        window.resize(1440, 900);
        auto* screen = new InventoryScreen(fixture.service, &window);
        screen->resize(window.size());
        window.show();
        QTRY_VERIFY(!screen->isLoading());

        screen->openRowMenu(1);
        QMenu* menu = openMenu();
        QVERIFY(menu);
        // Triggering the action does not close the popup, so the test closes it itself.
        menu->findChild<QAction*>("adjustAction")->trigger();
        menu->close();
        auto* dialog = topLevel<StockAdjustmentDialog>("stockAdjustmentDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("تعديل مخزون: أموكسيسيلين"));
        auto* type = dialog->findChild<QComboBox*>("movementType");
        QCOMPARE(type->currentText(), QStringLiteral("إضافة كمية"));
        // Index 0, the default, adds stock; index 1 takes stock out.
        type->setCurrentIndex(1);
        dialog->findChild<QLineEdit*>("quantityInput")->setText(QStringLiteral(" 12 "));
        dialog->findChild<QPlainTextEdit*>("reasonInput")->setPlainText(QStringLiteral(" عبوات تالفة "));
        const int listsBefore = fixture.requestsTo("GET", productsPath).size();
        // The list count is taken just before saving, so the check below sees only the reload the
        // success causes.
        dialog->findChild<QPushButton*>("saveButton")->click();

        QTRY_COMPARE(fixture.requestsTo("POST", productsPath + "/8/stock-adjustments").size(), 1);
        const auto post = fixture.requestsTo("POST", productsPath + "/8/stock-adjustments").first();
        // The quantity is sent positive with the direction carried by movement_type, and the
        // reason is trimmed.
        QCOMPARE(post.body, QByteArray(R"({"quantity_delta":12,"movement_type":"adjustment_out","reason":"عبوات تالفة"})"));
        QTRY_COMPARE(transientText(screen), QStringLiteral("تم تسجيل حركة المخزون."));
        // A successful write shows a short message on the screen and reloads the list once.
        QTRY_COMPARE(fixture.requestsTo("GET", productsPath).size(), listsBefore + 1);
    }

    void rowMenuActsOnItsProductAfterAReload()
    {
        WarehouseFixture fixture;
        // The second answer swaps the rows, so product 8 moves to index 0 while the menu opened on
        // product 7 is still showing.
        fixture.server.enqueue("GET", productsPath, ScriptedAnswer::json(200, twoRows));
        fixture.server.enqueue("GET", productsPath, ScriptedAnswer::json(200, R"({"data":[
            {"id":8,"product":{"name_ar":"أموكسيسيلين"},"available_quantity":39},
            {"id":7,"product":{"trade_name_ar":"بنادول"},"available_quantity":3}]})"));
        QWidget window;
        window.resize(1440, 900);
        auto* screen = new InventoryScreen(fixture.service, &window);
        screen->resize(window.size());
        window.show();
        QTRY_VERIFY(!screen->isLoading());

        screen->openRowMenu(0);
        QMenu* menu = openMenu();
        QVERIFY(menu);
        screen->reload();
        QTRY_VERIFY(!screen->isLoading());
        // The reload has put a different product at the menu's row.
        QCOMPARE(screen->products().first().id, 8);
        menu->findChild<QAction*>("adjustAction")->trigger();
        menu->close();
        auto* dialog = topLevel<StockAdjustmentDialog>("stockAdjustmentDialog");
        QVERIFY(dialog);
        // The dialog is for the product the menu was opened on, product 7, not for whatever now
        // sits in row 0.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("تعديل مخزون: بنادول"));
        dialog->reject();
    }

    // A row's menu opens once for each gesture meant for that row: a click pressed and released on it, or one
    // press of Enter. A press dragged from another row and the repeats of a held Enter open nothing, so a held
    // key cannot go on to choose the menu's first entry.
    void rowMenuOpensOncePerGesture_data()
    {
        // A row of -1 means the gesture is a key press rather than a click, and repeatedKey marks
        // it as an auto-repeat.
        QTest::addColumn<int>("pressedRow");
        QTest::addColumn<int>("releasedRow");
        QTest::addColumn<bool>("repeatedKey");
        QTest::addColumn<bool>("opens");
        QTest::newRow("click on a row") << 1 << 1 << false << true;
        QTest::newRow("press on one row, release on another") << 0 << 1 << false << false;
        QTest::newRow("Enter") << -1 << -1 << false << true;
        QTest::newRow("repeat of a held Enter") << -1 << -1 << true << false;
    }

    void rowMenuOpensOncePerGesture()
    {
        QFETCH(int, pressedRow);
        QFETCH(int, releasedRow);
        QFETCH(bool, repeatedKey);
        QFETCH(bool, opens);
        WarehouseFixture fixture;
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, twoRows));
        QWidget window;
        window.resize(1440, 900);
        auto* screen = new InventoryScreen(fixture.service, &window);
        screen->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!screen->isLoading());
        auto* list = screen->findChild<QListView*>("stockList");
        // Row 1 must be laid out before its centre can be clicked.
        QTRY_VERIFY(list->visualRect(list->model()->index(1, 0)).height() > 0);
        list->setFocus();
        // Row 1 is made current so the key gesture acts on it, and the click gestures are compared
        // against it.
        list->setCurrentIndex(list->model()->index(1, 0));

        if (pressedRow >= 0) {
            const auto centre = [&](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, centre(pressedRow));
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, centre(releasedRow));
        } else {
            // The event is sent directly so that it can carry the auto-repeat flag, which the test
            // key functions do not set.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), repeatedKey);
            QApplication::sendEvent(list, &press);
        }
        QMenu* menu = openMenu();
        QCOMPARE(menu != nullptr, opens);
        if (menu) {
            // Opening the menu leaves row 1 current.
            QCOMPARE(list->currentIndex().row(), 1);
            menu->close();
        }
    }

    // No answer that says whether the write was done: the movement or the product may be on the service. The
    // dialog closes, the user is told so, and the list shows the rows as the service now has them.
    void unknownResultIsSaidAndTheListReloads_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::newRow("stock adjustment") << false;
        QTest::newRow("new product") << true;
    }

    void unknownResultIsSaidAndTheListReloads()
    {
        QFETCH(bool, adding);
        WarehouseFixture fixture;
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, twoRows));
        fixture.server.route("GET", catalogPath, ScriptedAnswer::json(200, R"({"data":[{"id":3,"trade_name_ar":"بنادول"}]})"));
        // A service over the fixture's own client in which reads reach the loopback server and
        // every write times out before it is sent.
        WarehouseService service(fixture.server.url(QStringLiteral("/api/v1")).toString(),
                                 std::make_shared<WritesFail>(borrowed(fixture.client), WriteFault::timeout),
                                 [] { return fixedWarehouseToken(); });
        QWidget window;
        window.resize(1440, 900);
        auto* screen = new InventoryScreen(service, &window);
        window.show();
        QTRY_VERIFY(!screen->isLoading());
        const int listsBefore = fixture.requestsTo("GET", productsPath).size();
        if (adding) {
            // Adding opens the catalogue picker on the window's page stack; choosing a product
            // then opens the add dialog.
            screen->addProduct();
            auto* picker = qobject_cast<MasterCatalogPicker*>(ui::PageStack::top(&window));
            QVERIFY(picker);
            QTRY_VERIFY(!picker->isLoading());
            picker->choose(0);
            QTRY_VERIFY(topLevel<AddStockProductDialog>("addStockProductDialog"));
            auto* dialog = topLevel<AddStockProductDialog>("addStockProductDialog");
            // Only the price is set; the prefilled opening of 0 and the rest of the form are
            // accepted as they are.
            dialog->field(AddStockProductDialog::unitPrice)->setText(QStringLiteral("1500"));
            dialog->findChild<QPushButton*>("addButton")->click();
        } else {
            // Row 0 is product 7.
            screen->adjustStock(0);
            auto* dialog = topLevel<StockAdjustmentDialog>("stockAdjustmentDialog");
            QVERIFY(dialog);
            dialog->findChild<QLineEdit*>("quantityInput")->setText(QStringLiteral("2"));
            dialog->findChild<QPlainTextEdit*>("reasonInput")->setPlainText(QStringLiteral("جرد"));
            dialog->findChild<QPushButton*>("saveButton")->click();
        }
        // The screen says the result is unknown, with a different message for an addition and for
        // an adjustment.
        QTRY_COMPARE(transientText(screen), adding ? InventoryScreen::unknownAdditionMessage
                                                   : InventoryScreen::unknownAdjustmentMessage);
        // One reload follows, so the list shows what the service now has.
        QTRY_COMPARE(fixture.requestsTo("GET", productsPath).size(), listsBefore + 1);
        // The dialog is gone, so the same write cannot be sent again from it.
        QVERIFY(!topLevel<QDialog>(adding ? QStringLiteral("addStockProductDialog")
                                          : QStringLiteral("stockAdjustmentDialog")));
    }

    // Whether the dialog may offer the write again depends on whether the service may have done it: only a
    // failure known to have written nothing keeps the dialog open with what was typed; every other one closes it
    // as "result unknown", so "حفظ" or "إضافة للمخزون" cannot send the same write a second time.
    void writeFailureKeepsTheDialogOnlyWhenNothingWasWritten_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("unknown");
        // Counts the posts that reach the loopback server. It is 0 when the write fails inside
        // WritesFail, in the offline layer or at the closed port, and 1 when the server itself
        // answers.
        QTest::addColumn<int>("posts"); // reaching the loopback service
        // Seven ends for each of the two dialogs give fourteen rows.
        const struct
        {
            const char* name;
            WriteEnd end;
            bool unknown;
            int posts;
        } ends[] = {
            {"time-out", WriteEnd::timeout, true, 0},
            {"success that cannot be read", WriteEnd::unreadableSuccess, true, 0},
            {"connection closed after the request", WriteEnd::closedUnanswered, true, 1},
            {"answer cut short", WriteEnd::answerCutShort, true, 1},
            {"service refuses", WriteEnd::refused, false, 1},
            {"offline refusal", WriteEnd::offline, false, 0},
            {"no connection", WriteEnd::noConnection, false, 0},
        };
        for (const bool adding : {false, true}) {
            for (const auto& row : ends) {
                QTest::addRow("%s, %s", adding ? "new product" : "stock adjustment", row.name)
                    << adding << int(row.end) << row.unknown << row.posts;
            }
        }
    }

    void writeFailureKeepsTheDialogOnlyWhenNothingWasWritten()
    {
        QFETCH(bool, adding);
        QFETCH(int, end);
        QFETCH(bool, unknown);
        QFETCH(int, posts);
        WarehouseFixture fixture;
        // The adjustment goes to product 7, the id of the row the dialog is built on below.
        const QByteArray path = adding ? productsPath : productsPath + "/7/stock-adjustments";
        // Holds a service of its own only for the ends the loopback server cannot stage; the
        // others use the fixture's service.
        std::unique_ptr<WarehouseService> own;
        const auto token = [] { return fixedWarehouseToken(); };
        switch (WriteEnd(end)) {
        case WriteEnd::timeout:
        case WriteEnd::unreadableSuccess:
            // Reads pass to the fixture's server and every write throws the chosen fault without
            // reaching it.
            own = std::make_unique<WarehouseService>(
                fixture.server.url(QStringLiteral("/api/v1")).toString(),
                std::make_shared<WritesFail>(borrowed(fixture.client), WriteEnd(end) == WriteEnd::timeout
                                                                           ? WriteFault::timeout
                                                                           : WriteFault::unreadableSuccess),
                token);
            break;
        case WriteEnd::closedUnanswered:
            // The request arrives and the connection then closes with no answer at all.
            fixture.server.route("POST", path, ScriptedAnswer::closeWithoutAnswer());
            break;
        case WriteEnd::answerCutShort:
            // The header promises 40 bytes of body, but only the 11 of {"message": are sent before
            // the connection closes.
            fixture.server.route("POST", path,
                                 ScriptedAnswer::raw("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n"
                                                     "Content-Length: 40\r\n\r\n{\"message\":",
                                                     ScriptedAnswer::End::close));
            break;
        case WriteEnd::refused:
            fixture.server.route("POST", path, ScriptedAnswer::json(422, R"({"message":"المادة موجودة في المخزون."})"));
            break;
        case WriteEnd::offline:
            // One recorded failure makes the offline layer refuse writes before anything is sent.
            fixture.circuit.recordFailure();
            break;
        case WriteEnd::noConnection:
            // Same client, but aimed at the port where nothing listens, so the connection fails
            // before a request leaves.
            own = std::make_unique<WarehouseService>(deadBaseUrl(), borrowed(fixture.client), token);
            break;
        }
        WarehouseService& service = own ? *own : fixture.service;

        std::unique_ptr<QDialog> dialog;
        QPushButton* send = nullptr;
        // These two lambdas let the checks below read the saving state and the typed texts without
        // knowing which dialog is open.
        std::function<bool()> saving;
        std::function<QStringList()> typed;
        if (adding) {
            MasterProduct product;
            product.id = 3;
            product.name = QStringLiteral("بنادول");
            auto* form = new AddStockProductDialog(service, product);
            dialog.reset(form);
            form->field(AddStockProductDialog::opening)->setText(QStringLiteral("120"));
            form->field(AddStockProductDialog::unitPrice)->setText(QStringLiteral("4750"));
            form->field(AddStockProductDialog::shelf)->setText(QStringLiteral("B-02"));
            send = form->findChild<QPushButton*>("addButton");
            saving = [form] { return form->isSaving(); };
            typed = [form] {
                return QStringList{form->field(AddStockProductDialog::opening)->text(),
                                   form->field(AddStockProductDialog::unitPrice)->text(),
                                   form->field(AddStockProductDialog::shelf)->text()};
            };
        } else {
            const WarehouseProduct row =
                WarehouseProduct::parse(Json::parse(R"({"id":7,"product":{"trade_name_ar":"بنادول"}})"));
            auto* form = new StockAdjustmentDialog(service, row);
            dialog.reset(form);
            form->findChild<QLineEdit*>("quantityInput")->setText(QStringLiteral("2"));
            form->findChild<QPlainTextEdit*>("reasonInput")->setPlainText(QStringLiteral("جرد"));
            send = form->findChild<QPushButton*>("saveButton");
            saving = [form] { return form->isSaving(); };
            typed = [form] {
                return QStringList{form->findChild<QLineEdit*>("quantityInput")->text(),
                                   form->findChild<QPlainTextEdit*>("reasonInput")->toPlainText()};
            };
        }
        // The texts are read before sending, to show afterwards that a kept dialog changed none of
        // them.
        const QStringList before = typed();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        send->click();
        // Waits until the dialog is no longer saving, whichever way the write ended.
        QTRY_VERIFY(!saving());
        QCOMPARE(fixture.requestsTo("POST", path).size(), posts);
        if (unknown) {
            QCOMPARE(dialog->result(), StockAdjustmentDialog::resultUnknown);
            QCOMPARE(AddStockProductDialog::resultUnknown, StockAdjustmentDialog::resultUnknown);
            QVERIFY(!dialog->isVisible());
            return;
        }
        // Each failure that reaches this point is known to have written nothing, and the dialog
        // stays open with result 0.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->result(), 0);
        // Such failures are shown above the buttons, in the label named sendError.
        auto* error = dialog->findChild<QLabel*>("sendError");
        QVERIFY(error->isVisible());
        QVERIFY(!error->text().isEmpty());
        // Arabic for the staff, whatever the socket said ("Connection refused").
        QVERIFY2(!error->text().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(error->text()));
        // The closed port gives the fixed no-connection message, never the socket's English words.
        if (WriteEnd(end) == WriteEnd::noConnection) {
            QCOMPARE(error->text(), QStringLiteral("تعذر الاتصال بالخادم. تحقق من الشبكة وأعد المحاولة."));
        }
        // The button is enabled again so the same write can be sent once the cause is put right.
        QVERIFY(send->isEnabled());
        QCOMPARE(typed(), before);
    }

    // Every number of the add-product form is checked the same way: the message under the field at fault, the
    // cursor in it, every field as typed, nothing sent.
    void addFormRefusesAWrongNumberUnderItsField_data()
    {
        // The field is given by its Field index, with the message expected under it.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        using D = AddStockProductDialog;
        // A blank opening gives the general message shared with the price, not a message of its
        // own.
        QTest::newRow("opening balance blank") << int(D::opening) << QString() << D::invalidMessage;
        QTest::newRow("cost in letters") << int(D::costPrice) << QStringLiteral("abc") << D::invalidCostMessage;
        QTest::newRow("cost negative") << int(D::costPrice) << QStringLiteral("-5") << D::invalidCostMessage;
        QTest::newRow("reorder level in letters") << int(D::minimumStock) << QStringLiteral("x") << D::invalidMinimumMessage;
        QTest::newRow("reorder level negative") << int(D::minimumStock) << QStringLiteral("-1")
                                                << D::invalidMinimumMessage;
        QTest::newRow("bonus fractional") << int(D::bonus) << QStringLiteral("2.5") << D::invalidBonusMessage;
        QTest::newRow("bonus negative") << int(D::bonus) << QStringLiteral("-1") << D::invalidBonusMessage;
    }

    void addFormRefusesAWrongNumberUnderItsField()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        WarehouseFixture fixture;
        MasterProduct product;
        product.id = 3;
        product.name = QStringLiteral("بنادول");
        product.barcode = QStringLiteral("6281");
        AddStockProductDialog dialog(fixture.service, product);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The required fields and the shelf are filled validly, and then the row's field is
        // overwritten, so exactly one field is at fault.
        dialog.field(AddStockProductDialog::opening)->setText(QStringLiteral("120"));
        dialog.field(AddStockProductDialog::unitPrice)->setText(QStringLiteral("4750"));
        dialog.field(AddStockProductDialog::shelf)->setText(QStringLiteral("B-02"));
        dialog.field(AddStockProductDialog::Field(field))->setText(text);
        // Every field's text is read before the click, to show the refusal changed none of them.
        QStringList before;
        for (int i = 0; i < AddStockProductDialog::fieldCount; ++i) {
            before << dialog.field(AddStockProductDialog::Field(i))->text();
        }
        dialog.findChild<QPushButton*>("addButton")->click();
        for (int i = 0; i < AddStockProductDialog::fieldCount; ++i) {
            QLabel* line = dialog.errorLine(AddStockProductDialog::Field(i));
            if (i == field) {
                QVERIFY(line->isVisible());
                QCOMPARE(line->text(), message);
            } else if (line) {
                QVERIFY2(!line->isVisible(), qPrintable(line->objectName()));
            }
        }
        // The cursor is put in the field at fault.
        QCOMPARE(dialog.focusWidget(), dialog.field(AddStockProductDialog::Field(field)));
        QStringList after;
        for (int i = 0; i < AddStockProductDialog::fieldCount; ++i) {
            after << dialog.field(AddStockProductDialog::Field(i))->text();
        }
        QCOMPARE(after, before);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.isSaving());
        QCOMPARE(fixture.server.requestCount(), 0);
    }

    // The dialogs belong to the stock tab: when the workplace goes (the session ended), they go with it instead
    // of showing the previous warehouse's product over the sign-in screen.
    void dialogsCloseWithTheStockTab_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::newRow("stock adjustment") << false;
        QTest::newRow("new product") << true;
    }

    void dialogsCloseWithTheStockTab()
    {
        QFETCH(bool, adding);
        WarehouseFixture fixture;
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, twoRows));
        fixture.server.route("GET", catalogPath, ScriptedAnswer::json(200, R"({"data":[{"id":3,"trade_name_ar":"بنادول"}]})"));
        QWidget window;
        window.resize(1440, 900);
        // QPointer is used so the screen can be deleted directly while the window that is its
        // parent is still alive.
        QPointer<InventoryScreen> screen = new InventoryScreen(fixture.service, &window);
        window.show();
        QTRY_VERIFY(!screen->isLoading());
        const QString name = adding ? QStringLiteral("addStockProductDialog") : QStringLiteral("stockAdjustmentDialog");
        // The adjustment dialog opens at once. The add dialog waits for the picker's catalogue
        // read and a choice.
        if (adding) {
            screen->addProduct();
            auto* picker = qobject_cast<MasterCatalogPicker*>(ui::PageStack::top(&window));
            QVERIFY(picker);
            QTRY_VERIFY(!picker->isLoading());
            picker->choose(0);
            QTRY_VERIFY(topLevel<QDialog>(name));
        } else {
            screen->adjustStock(0);
            QVERIFY(topLevel<QDialog>(name));
        }
        // Deleting only the screen must also take the top-level dialog it opened.
        delete screen.data();
        // QTRY allows the dialog to go on a later pass of the event loop.
        QTRY_VERIFY(!topLevel<QDialog>(name));
        // No addition was posted while the dialog was going.
        QCOMPARE(fixture.requestsTo("POST", productsPath).size(), 0);
    }

    // Whatever stops a movement, the dialog stays open with what was typed and says why: beside the field at fault
    // for an entry the form refuses, above its buttons for the service's refusal and for the offline layer's,
    // which sends nothing while the service counts as unreachable.
    void refusedAdjustmentKeepsTheDialogAndItsTexts_data()
    {
        // Each row names the label expected to show the message and the widget expected to hold
        // the keyboard afterwards.
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("errorLabel");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("posts");
        // Form refusals share one message, shown beside the field at fault, and the cursor goes
        // into that field.
        QTest::newRow("fraction") << QStringLiteral("2.5") << QStringLiteral("جرد") << false
                                  << QStringLiteral("quantityError") << QStringLiteral("أدخل كمية صحيحة وسبب الحركة.")
                                  << QStringLiteral("quantityInput") << 0;
        QTest::newRow("blank reason") << QStringLiteral("4") << QStringLiteral("  ") << false
                                      << QStringLiteral("reasonError") << QStringLiteral("أدخل كمية صحيحة وسبب الحركة.")
                                      << QStringLiteral("reasonInput") << 0;
        // The service's field error is shown above the buttons, with the focus left on the save
        // button.
        QTest::newRow("service refuses") << QStringLiteral("9") << QStringLiteral("جرد") << false
                                         << QStringLiteral("sendError")
                                         << QStringLiteral("لا يمكن إخراج كمية أكبر من المخزون المتاح (3).")
                                         << QStringLiteral("saveButton") << 1;
        QTest::newRow("offline") << QStringLiteral("9") << QStringLiteral("جرد") << true << QStringLiteral("sendError")
                                 << QStringLiteral("تعذر الوصول إلى الخادم مؤقتاً.") << QStringLiteral("saveButton")
                                 << 0;
    }

    void refusedAdjustmentKeepsTheDialogAndItsTexts()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, reason);
        QFETCH(bool, offline);
        QFETCH(QString, errorLabel);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(int, posts);
        WarehouseFixture fixture;
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, twoRows));
        // The 422 answer carries the row's expected message as the error for quantity_delta. The
        // service row thus checks that this field error, not the top-level message, is what the
        // dialog shows. The other rows never reach the route.
        fixture.server.route(
            "POST", productsPath + "/7/stock-adjustments",
            ScriptedAnswer::json(422, QByteArray(R"({"message":"خطأ","errors":{"quantity_delta":[")") +
                                          message.toUtf8() + "\"]}}"));
        QWidget window;
        window.resize(1440, 900);
        auto* screen = new InventoryScreen(fixture.service, &window);
        window.show();
        QTRY_VERIFY(!screen->isLoading());
        const int listsBefore = fixture.requestsTo("GET", productsPath).size();
        screen->adjustStock(0);
        auto* dialog = topLevel<StockAdjustmentDialog>("stockAdjustmentDialog");
        QVERIFY(dialog);
        dialog->findChild<QComboBox*>("movementType")->setCurrentIndex(1);
        dialog->findChild<QLineEdit*>("quantityInput")->setText(quantity);
        dialog->findChild<QPlainTextEdit*>("reasonInput")->setPlainText(reason);
        // Set after the form is filled, so only the save click meets the offline layer.
        if (offline) {
            fixture.circuit.recordFailure();
        }
        dialog->findChild<QPushButton*>("saveButton")->click();
        auto* error = dialog->findChild<QLabel*>(errorLabel);
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), message);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isSaving());
        QCOMPARE(dialog->focusWidget()->objectName(), focus);
        QCOMPARE(dialog->findChild<QComboBox*>("movementType")->currentIndex(), 1);
        QCOMPARE(dialog->findChild<QLineEdit*>("quantityInput")->text(), quantity);
        QCOMPARE(dialog->findChild<QPlainTextEdit*>("reasonInput")->toPlainText(), reason);
        QCOMPARE(fixture.requestsTo("POST", productsPath + "/7/stock-adjustments").size(), posts);
        // A refused write starts no list reload and leaves no short message on the screen.
        QCOMPARE(fixture.requestsTo("GET", productsPath).size(), listsBefore);
        QVERIFY(!ui::TransientMessage::current(screen));

        // Put right and sent again from the same dialog, the movement goes through and the dialog closes.
        if (offline) {
            // A recorded success ends the offline state so the second attempt is sent.
            fixture.circuit.recordSuccess();
        }
        // The route is replaced, so the same path now answers with success.
        fixture.server.route("POST", productsPath + "/7/stock-adjustments",
                             ScriptedAnswer::json(201, R"({"message":"تم"})"));
        // The combo box is not touched again, so the second attempt keeps the type chosen before
        // the refusal.
        dialog->findChild<QLineEdit*>("quantityInput")->setText(QStringLiteral("2"));
        dialog->findChild<QPlainTextEdit*>("reasonInput")->setPlainText(QStringLiteral("جرد"));
        dialog->findChild<QPushButton*>("saveButton")->click();
        QTRY_COMPARE(transientText(screen), QStringLiteral("تم تسجيل حركة المخزون."));
        QVERIFY(!topLevel<StockAdjustmentDialog>("stockAdjustmentDialog"));
        // The corrected quantity goes with adjustment_out, the type still chosen from the first
        // attempt.
        QCOMPARE(fixture.requestsTo("POST", productsPath + "/7/stock-adjustments").last().body,
                 QByteArray(R"({"quantity_delta":2,"movement_type":"adjustment_out","reason":"جرد"})"));
        QTRY_COMPARE(fixture.requestsTo("GET", productsPath).size(), listsBefore + 1);
    }

    void movementsPageStates()
    {
        WarehouseFixture fixture;
        // The history answers 500 first, then an empty list, then two movements, one per call to
        // load.
        fixture.server.enqueue("GET", productsPath + "/7/movements", ScriptedAnswer::json(500, R"({"message":"عطل"})"));
        fixture.server.enqueue("GET", productsPath + "/7/movements", ScriptedAnswer::json(200, R"({"data":[]})"));
        fixture.server.route("GET", productsPath + "/7/movements", ScriptedAnswer::json(200, R"({"data":[
            {"movement_type":"adjustment_out","quantity_delta":-2,"stock_before":5,"stock_after":3,
             "reason":"تالف","created_at":"2025-03-01T09:15:00Z","created_by":{"name":"أحمد"}},
            {"movement_type":"opening_balance","quantity_delta":5,"stock_before":0,"stock_after":5}]})"));
        WarehouseProduct product = WarehouseProduct::parse(Json::parse(R"({"id":7,"product":{"name_ar":"بنادول"},
            "available_quantity":3})"));
        // The page starts loading on construction, without a call to reload.
        StockMovementsScreen page(fixture.service, product);
        auto* stack = page.findChild<QStackedWidget*>("movementsStack");
        QTRY_VERIFY(!page.isLoading());
        // The error page shows the message from the 500 answer.
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("errorPage"));
        QCOMPARE(page.findChild<QLabel*>("errorText")->text(), QStringLiteral("عطل"));
        // The first page is asked for as the whole history always was: no query.
        QCOMPARE(fixture.server.requests().first().target, productsPath + "/7/movements");
        // Each reload consumes the next scripted answer, moving the page from the error state to
        // the empty state and then to the history.
        page.reload();
        QTRY_VERIFY(!page.isLoading());
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("emptyPage"));
        QCOMPARE(page.findChild<QLabel*>("emptyText")->text(), QStringLiteral("لا توجد حركات مسجلة لهذه المادة."));
        page.reload();
        QTRY_VERIFY(!page.isLoading());
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("historyPage"));
        // The current amount comes from the product the page was given, not from the movements.
        QCOMPARE(page.findChild<QLabel*>("availableNow")->text(), QStringLiteral("المتوفر حالياً: 3"));
        const MovementListModel& rows = page.model();
        QCOMPARE(rows.rowCount(), 2);
        const QModelIndex first = rows.index(0);
        QCOMPARE(first.data(MovementListModel::titleRole).toString(), QStringLiteral("إخراج مخزون"));
        // The delta is wrapped for left-to-right reading, so the sign stays before the number.
        QCOMPARE(first.data(MovementListModel::deltaRole).toString(), ui::Bidi::leftToRight(QStringLiteral("-2")));
        // Stock before and after are joined by an arrow and wrapped for right-to-left reading: 5 ←
        // 3.
        QCOMPARE(first.data(MovementListModel::stockRole).toString(), ui::Bidi::rightToLeft(QStringLiteral("5 ← 3")));
        // A negative delta marks the movement as leaving stock, while the opening balance of +5 is
        // not.
        QVERIFY(first.data(MovementListModel::leavingRole).toBool());
        const QModelIndex second = rows.index(1);
        QCOMPARE(second.data(MovementListModel::deltaRole).toString(), ui::Bidi::leftToRight(QStringLiteral("+5")));
        QVERIFY(!second.data(MovementListModel::leavingRole).toBool());
    }

    // At the program's window size the history shows at least ten movements under its header.
    void movementsFillADesktopWindow()
    {
        WarehouseFixture fixture;
        Json answer = {{"data", Json::array()}};
        // Thirty movements, more than fit, so the list cannot show every row and must rely on row
        // height alone.
        for (int i = 1; i <= 30; ++i) {
            answer["data"].push_back({{"id", i}, {"movement_type", "sale"}, {"quantity_delta", -1},
                                      {"stock_before", 100 - i}, {"stock_after", 99 - i}, {"reason", "بيع"},
                                      {"created_at", "2025-03-01T09:15:00Z"}, {"created_by", {{"name", "أحمد"}}}});
        }
        fixture.server.route("GET", productsPath + "/7/movements",
                             ScriptedAnswer::json(200, QByteArray::fromStdString(answer.dump())));
        QWidget window;
        window.resize(1440, 900);
        // The page fills the 1440 x 900 window edge to edge, as it does in the program.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new StockMovementsScreen(
            fixture.service, WarehouseProduct::parse(Json::parse(R"({"id":7,"product":{"name_ar":"بنادول"}})")));
        layout->addWidget(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!page->isLoading());
        auto* list = page->findChild<QListView*>("movementsList");
        QTRY_VERIFY(list->isVisible());
        // Only rows whose rectangle lies wholly inside the viewport are counted, so a row cut off
        // at the bottom does not count.
        const QRect viewport = list->viewport()->rect();
        int whole = 0;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            whole += viewport.contains(list->visualRect(list->model()->index(row, 0))) ? 1 : 0;
        }
        // The count is printed on failure.
        QVERIFY2(whole >= 10, qPrintable(QString::number(whole)));
    }

    // A desktop window shows many products: in a wide list each row is one line with the name and every detail
    // line whole, side by side; a narrow list stacks them as before.
    void productRowsAreSizedForADesktop_data()
    {
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QStringList>("texts");
        // The stock row's name and both detail lines must each be painted whole in a wide row.
        QTest::newRow("stock tab") << false
                                   << QStringList{QStringLiteral("بنادول"),
                                                  QStringLiteral("متاح 3 • محجوز 1 • حد الطلب 3"),
                                                  QStringLiteral("1500 د.ع • انتهاء 2027-01-31")};
        QTest::newRow("catalogue picker")
            << true
            << QStringList{QStringLiteral("بنادول"), QStringLiteral("باراسيتامول • 500 ملغ • أقراص • 24 قرص • 6281")};
    }

    void productRowsAreSizedForADesktop()
    {
        QFETCH(bool, picker);
        QFETCH(QStringList, texts);
        WarehouseFixture fixture;
        Json stock = {{"data", Json::array()}};
        Json catalogue = {{"data", Json::array()}};
        // Thirty identical rows for each list, enough to overfill the window.
        for (int i = 1; i <= 30; ++i) {
            stock["data"].push_back({{"id", i},
                                     {"product", {{"trade_name_ar", "بنادول"}}},
                                     {"available_quantity", 3},
                                     {"reserved_quantity", 1},
                                     {"minimum_stock_quantity", 3},
                                     {"unit_price_iqd", 1500},
                                     {"expiry_date", "2027-01-31"}});
            catalogue["data"].push_back({{"id", i},
                                         {"trade_name_ar", "بنادول"},
                                         {"scientific_name_ar", "باراسيتامول"},
                                         {"strength", "500 ملغ"},
                                         {"dosage_form", "أقراص"},
                                         {"pack_size", "24 قرص"},
                                         {"barcode", "6281"}});
        }
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, QByteArray::fromStdString(stock.dump())));
        fixture.server.route("GET", catalogPath,
                             ScriptedAnswer::json(200, QByteArray::fromStdString(catalogue.dump())));
        QWidget window;
        window.resize(1440, 900);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Either screen is laid into the window without a margin, so its list gets the full width.
        QWidget* screen = picker ? static_cast<QWidget*>(new MasterCatalogPicker(fixture.service))
                                 : static_cast<QWidget*>(new InventoryScreen(fixture.service));
        layout->addWidget(screen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* list = screen->findChild<QListView*>(picker ? "catalogList" : "stockList");
        QTRY_VERIFY(list->isVisible() && list->model()->rowCount() == 30);
        const QModelIndex first = list->model()->index(0, 0);
        // Waits until the first row has been laid out before measuring it.
        QTRY_VERIFY(list->visualRect(first).height() > 0);
        const int wideHeight = list->visualRect(first).height();
        // desktopRowHeight is the largest height that still lets ten rows stand whole.
        QVERIFY2(wideHeight <= desktopRowHeight, qPrintable(QString::number(wideHeight)));
        // Records the texts painted in the viewport, to check that none was elided or cut.
        const auto painted = paintedTexts(list->viewport());
        for (const QString& text : texts) {
            QVERIFY2(painted->showsWhole(text), qPrintable(text + " | " + painted->joined()));
        }

        // At 700 pixels wide the details stack under the name, so the row grows taller.
        window.resize(700, 900);
        QTRY_VERIFY(list->visualRect(first).height() > wideHeight);
        window.resize(1440, 900);
        // Widening again brings back the exact one-line height, so the layout change goes both
        // ways.
        QTRY_COMPARE(list->visualRect(first).height(), wideHeight);
    }

    void pickerStatesAndChoice()
    {
        WarehouseFixture fixture;
        // The first read gets an empty list. The second and later get two products, one named by
        // trade_name_ar and one only by name_ar.
        fixture.server.enqueue("GET", catalogPath, ScriptedAnswer::json(200, R"({"data":[]})"));
        fixture.server.route("GET", catalogPath, ScriptedAnswer::json(200, R"({"data":[
            {"id":3,"trade_name_ar":"بنادول","barcode":"6281"},{"id":4,"name_ar":"فولتارين"}]})"));
        MasterCatalogPicker picker(fixture.service);
        QTRY_VERIFY(!picker.isLoading());
        QCOMPARE(fixture.server.requests().last().target, catalogPath);
        // An empty answer shows the empty text page.
        QCOMPARE(picker.findChild<QStackedWidget*>("catalogStack")->currentWidget()->objectName(),
                 QStringLiteral("emptyText"));
        picker.findChild<QLineEdit*>("searchInput")->setText(QStringLiteral(" بنا "));
        picker.findChild<QAbstractButton*>("searchButton")->click();
        QTRY_VERIFY(!picker.isLoading());
        // The search is trimmed and percent-encoded like the stock search, on the catalogue path.
        QCOMPARE(fixture.server.requests().last().target, catalogPath + "?q=%D8%A8%D9%86%D8%A7");
        QCOMPARE(picker.products().size(), 2);
        std::optional<MasterProduct> chosen;
        // Captured by reference from a local, so the connection must not outlive this test; the
        // picker is a local too.
        connect(&picker, &MasterCatalogPicker::productChosen, this, [&chosen](const MasterProduct& p) { chosen = p; });
        QSignalSpy back(&picker, &ui::PageFrame::backRequested);
        // Choosing emits the product at that index, product 4, and asks once to go back from the
        // picker.
        picker.choose(1);
        QCOMPARE(chosen->id, qint64(4));
        QCOMPARE(back.count(), 1);
    }

    // The list's own reloads (its retry button, F5 in it, pulling it down) search for what the field holds
    // now, as Enter does, not for the search read last.
    void listReloadsSearchForTheFieldsText_data()
    {
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("stock tab") << false << productsPath;
        QTest::newRow("catalogue picker") << true << catalogPath;
    }

    void listReloadsSearchForTheFieldsText()
    {
        QFETCH(bool, picker);
        QFETCH(QByteArray, path);
        WarehouseFixture fixture;
        // The first read is refused, so each screen shows its retry button; every later read gets
        // an empty list.
        fixture.server.enqueue("GET", path, ScriptedAnswer::json(422, R"({"message":"مرفوض."})"));
        fixture.server.route("GET", path, ScriptedAnswer::json(200, R"({"data":[]})"));
        std::unique_ptr<QWidget> screen;
        if (picker) {
            screen = std::make_unique<MasterCatalogPicker>(fixture.service);
        } else {
            screen = std::make_unique<InventoryScreen>(fixture.service);
        }
        QTRY_VERIFY(screen->findChild<QAbstractButton*>("retryButton")->isVisibleTo(screen.get()));
        // The field is changed without Enter, so only the retry button can carry the new text.
        screen->findChild<QLineEdit*>("searchInput")->setText(QStringLiteral(" abc "));
        screen->findChild<QAbstractButton*>("retryButton")->click();
        QTRY_COMPARE(fixture.requestsTo("GET", path).size(), 2);
        // The retry sends the trimmed text in the field now.
        QCOMPARE(fixture.requestsTo("GET", path).last().target, path + "?q=abc");
    }

    // The catalogue comes a page at a time: scrolling to the end reads the next page of the same search.
    void pickerReadsEveryPageOfItsSearch()
    {
        WarehouseFixture fixture;
        Json first = {{"current_page", 1}, {"last_page", 2}, {"data", Json::array()}};
        for (int i = 1; i <= 30; ++i) {
            first["data"].push_back({{"id", i}, {"trade_name_ar", "مادة " + std::to_string(i)}});
        }
        // Page 2 repeats id 30 before adding 31.
        const Json second = {{"current_page", 2}, {"last_page", 2}, {"data", Json::array({{{"id", 31}}, {{"id", 30}}})}};
        // The load on construction gets this routed empty answer; the enqueued pages below are
        // used only by the reload and the scroll.
        fixture.server.route("GET", catalogPath, ScriptedAnswer::json(200, R"({"data":[]})"));
        QWidget window;
        window.resize(1440, 900);
        auto* layout = new QVBoxLayout(&window);
        auto* picker = new MasterCatalogPicker(fixture.service);
        layout->addWidget(picker);
        window.show();
        QTRY_VERIFY(!picker->isLoading());
        fixture.server.enqueue("GET", catalogPath, ScriptedAnswer::json(200, QByteArray::fromStdString(first.dump())));
        fixture.server.enqueue("GET", catalogPath, ScriptedAnswer::json(200, QByteArray::fromStdString(second.dump())));
        picker->findChild<QLineEdit*>("searchInput")->setText(QStringLiteral("ab"));
        // Starts the new search; its first answer is page 1 of 2 with thirty rows.
        picker->reload();
        QTRY_COMPARE(picker->products().size(), 30);
        // Reaching the end of the list asks for page 2 of the same search.
        picker->findChild<QListView*>("catalogList")->scrollToBottom();
        // The repeated row 30 is shown once.
        QTRY_COMPARE(picker->products().size(), 31);
        // Rows are merged by id, so 30 appears once and 31 ends the list.
        QCOMPARE(picker->products().last().id, qint64(31));
        QCOMPARE(fixture.server.requests().last().target, catalogPath + "?q=ab&page=2");
    }

    void addFlowSendsTheFormAndReloads_data()
    {
        QTest::addColumn<bool>("clearSku");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QByteArray>("body"); // empty: nothing sent
        // The catalogue barcode fills the SKU field, and kept there it is sent as sku.
        QTest::newRow("barcode kept as SKU") << false << QStringLiteral("1500")
                                             << QByteArray(R"({"product_id":3,"opening_quantity":0,"unit_price_iqd":1500,)"
                                                           R"("minimum_stock_quantity":0,"bonus_quantity":0,"sku":"6281"})");
        // A cleared SKU leaves the member out, and a price of 0 is accepted.
        QTest::newRow("SKU cleared") << true << QStringLiteral("0")
                                     << QByteArray(R"({"product_id":3,"opening_quantity":0,"unit_price_iqd":0,)"
                                                   R"("minimum_stock_quantity":0,"bonus_quantity":0})");
        // An empty price refuses the form before any request.
        QTest::newRow("price empty") << false << QString() << QByteArray();
    }

    void addFlowSendsTheFormAndReloads()
    {
        QFETCH(bool, clearSku);
        QFETCH(QString, price);
        QFETCH(QByteArray, body);
        WarehouseFixture fixture;
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, twoRows));
        fixture.server.route("POST", productsPath, ScriptedAnswer::json(201, R"({"message":"تم"})"));
        fixture.server.route("GET", catalogPath, ScriptedAnswer::json(200, R"({"data":[
            {"id":3,"trade_name_ar":"بنادول","scientific_name_ar":"باراسيتامول","barcode":"6281"}]})"));
        QWidget window;
        window.resize(1440, 900);
        auto* screen = new InventoryScreen(fixture.service, &window);
        screen->resize(window.size());
        window.show();
        QTRY_VERIFY(!screen->isLoading());
        // The button opens the catalogue picker, just as addProduct does in the other tests.
        screen->findChild<QPushButton*>("addProductButton")->click();
        auto* picker = qobject_cast<MasterCatalogPicker*>(ui::PageStack::top(&window));
        QVERIFY(picker);
        QTRY_VERIFY(!picker->isLoading());
        picker->choose(0);
        QTRY_VERIFY(topLevel<AddStockProductDialog>("addStockProductDialog"));
        auto* dialog = topLevel<AddStockProductDialog>("addStockProductDialog");
        QCOMPARE(dialog->windowTitle(), QStringLiteral("إضافة: بنادول"));
        QCOMPARE(dialog->findChild<QLabel*>("scientificName")->text(), QStringLiteral("باراسيتامول"));
        // The form opens with an opening of 0 and the product's barcode as SKU.
        QCOMPARE(dialog->field(AddStockProductDialog::opening)->text(), QStringLiteral("0"));
        QCOMPARE(dialog->field(AddStockProductDialog::sku)->text(), QStringLiteral("6281"));
        if (clearSku) {
            dialog->field(AddStockProductDialog::sku)->clear();
        }
        dialog->field(AddStockProductDialog::unitPrice)->setText(price);
        const int listsBefore = fixture.requestsTo("GET", productsPath).size();
        dialog->findChild<QPushButton*>("addButton")->click();
        if (body.isEmpty()) {
            auto* error = dialog->findChild<QLabel*>("unitPriceError");
            QVERIFY(error->isVisible());
            QCOMPARE(error->text(), QStringLiteral("أدخل سعر بيع ورصيد افتتاحي صحيحين."));
            // Only the price field's error line shows, even though its message also names the
            // opening.
            QVERIFY(!dialog->findChild<QLabel*>("openingError")->isVisible());
            QVERIFY(topLevel<AddStockProductDialog>("addStockProductDialog"));
            // Focus goes to the price, and the SKU keeps its prefilled text.
            QCOMPARE(dialog->focusWidget(), dialog->field(AddStockProductDialog::unitPrice));
            QCOMPARE(dialog->field(AddStockProductDialog::sku)->text(), QStringLiteral("6281"));
            QCOMPARE(fixture.requestsTo("POST", productsPath).size(), 0);
            return;
        }
        // A sent form is posted once; the success then shows a short message and reloads the list.
        QTRY_COMPARE(fixture.requestsTo("POST", productsPath).size(), 1);
        QCOMPARE(fixture.requestsTo("POST", productsPath).first().body, body);
        QTRY_COMPARE(transientText(screen), QStringLiteral("تمت إضافة المادة إلى المخزون."));
        QTRY_COMPARE(fixture.requestsTo("GET", productsPath).size(), listsBefore + 1);
    }

    // The addition refused offline is said in the form, which keeps every field, so the catalogue need not be
    // searched again once the service answers.
    void additionRefusedOfflineKeepsTheForm()
    {
        WarehouseFixture fixture;
        MasterProduct product;
        product.id = 3;
        product.name = QStringLiteral("بنادول");
        product.barcode = QStringLiteral("6281");
        AddStockProductDialog dialog(fixture.service, product);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.field(AddStockProductDialog::opening)->setText(QStringLiteral("120"));
        dialog.field(AddStockProductDialog::unitPrice)->setText(QStringLiteral("4750"));
        dialog.field(AddStockProductDialog::shelf)->setText(QStringLiteral("B-02"));
        // The offline state is set before the click, so the offline layer refuses and nothing
        // reaches the server.
        fixture.circuit.recordFailure();
        dialog.findChild<QPushButton*>("addButton")->click();
        auto* error = dialog.findChild<QLabel*>("sendError");
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("تعذر الوصول إلى الخادم مؤقتاً."));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(dialog.field(AddStockProductDialog::opening)->text(), QStringLiteral("120"));
        QCOMPARE(dialog.field(AddStockProductDialog::unitPrice)->text(), QStringLiteral("4750"));
        QCOMPARE(dialog.field(AddStockProductDialog::shelf)->text(), QStringLiteral("B-02"));
        // Not one request reached the server, reads included.
        QCOMPARE(fixture.server.requestCount(), 0);
    }

    void goingBackFromThePickerDoesNothing()
    {
        WarehouseFixture fixture;
        fixture.server.route("GET", productsPath, ScriptedAnswer::json(200, twoRows));
        fixture.server.route("GET", catalogPath, ScriptedAnswer::json(200, R"({"data":[{"id":3}]})"));
        QWidget window;
        auto* screen = new InventoryScreen(fixture.service, &window);
        window.show();
        QTRY_VERIFY(!screen->isLoading());
        // The count taken here includes only the initial stock load.
        const int before = fixture.server.requestCount();
        screen->addProduct();
        auto* picker = qobject_cast<MasterCatalogPicker*>(ui::PageStack::top(&window));
        QVERIFY(picker);
        QTRY_VERIFY(!picker->isLoading());
        // The back signal is emitted directly, as the picker's back button would.
        emit picker->backRequested();
        QVERIFY(!topLevel<AddStockProductDialog>("addStockProductDialog"));
        // Whatever leaving the picker had started would be sent before a reload of the stock asked now.
        screen->reload();
        // Two requests: the picker's catalogue read and the stock reload.
        QTRY_COMPARE(fixture.server.requestCount(), before + 2);
        // After every answer has gone out there are still two requests. Had leaving the picker
        // started another read, it would have been counted here.
        QVERIFY(fixture.server.waitForAnswers());
        QCOMPARE(fixture.server.requestCount(), before + 2); // the catalogue read and the reload only
        // The last request is the stock reload, not a catalogue read.
        QCOMPARE(fixture.server.requests().last().path(), productsPath);
        QVERIFY(!topLevel<AddStockProductDialog>("addStockProductDialog"));
    }
};

// QTEST_MAIN gives the test a full QApplication, which the dialogs, menus and windows need.
QTEST_MAIN(TestInventory)
#include "tst_Inventory.moc"
