// Names and messages written by the service or by another user (a pharmacy, a colleague, a printed barcode) are
// shown exactly as typed: a pharmacy named "<img src=…>" is that text on the screen, never a picture or a
// 300-pixel heading. Each screen is loaded from a fixture whose every text is markup, and every label that shows
// such a text must be a plain-text label.

#include "offline/ServerCircuitBreaker.h"
#include "service/AccountService.h"
#include "service/MasterProduct.h"
#include "service/PlatformService.h"
#include "service/TeamService.h"
#include "service/WarehouseProduct.h"
#include "session/AccountSecurityScreen.h"
#include "session/SessionStore.h"
#include "session/UserSession.h"
#include "notifications/NotificationsInbox.h"
#include "shell/AppVersionCheck.h"
#include "shell/HomeShell.h"
#include "shell/UpdatePrompt.h"
#include "support/FakeSecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "ui/Theme.h"
#include "support/WarehouseFixture.h"
#include "warehouse/catalog/AddStockProductDialog.h"
#include "warehouse/dashboard/DashboardScreen.h"
#include "warehouse/finance/FinanceStatementScreen.h"
#include "warehouse/inventory/InventoryScreen.h"
#include "warehouse/inventory/StockAdjustmentDialog.h"
#include "warehouse/inventory/StockMovementsScreen.h"
#include "warehouse/offers/OffersScreen.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/orders/OrdersScreen.h"
#include "warehouse/returns/ReturnsScreen.h"
#include "warehouse/scanning/ScannedBarcodeBanner.h"
#include "warehouse/scanning/ScannedBarcodeHolder.h"
#include "warehouse/team/TeamScreen.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

using namespace talvo;
using namespace talvo::test;
using Json = nlohmann::ordered_json;

namespace {

// Every outside text of the fixture: tags that would change the screen if they were read as markup.
const QString marker = QStringLiteral("<img src=x>");
// Read as rich text, the span would become a 300-pixel heading and the marker an image; a plain
// label shows the tags as characters. The census looks for the marker only.
const QString hostile = QStringLiteral("<span style=\"font-size:300px\">صيدلية</span>") + marker;
// The same text as a std::string, for the nlohmann fixture fields.
const std::string h = hostile.toStdString();

// Serialises a fixture to the bytes that ScriptedAnswer serves.
QByteArray body(const Json& json)
{
    return QByteArray::fromStdString(json.dump());
}

// The error body used by the refused rows; its message is the hostile text.
QByteArray refusal()
{
    return body(Json{{"message", h}});
}

// The labels of the shown windows that carry a hostile text, and those of them that would read it as markup.
struct LabelCensus
{
    // shown counts every label and model entry that holds the marker; asMarkup names those labels
    // whose format is not PlainText.
    int shown = 0;
    QStringList asMarkup;
};

// Only visible top-level windows are scanned, so hidden pages and closed dialogs are ignored.
LabelCensus census()
{
    LabelCensus result;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        QList<QLabel*> labels = window->findChildren<QLabel*>();
        // findChildren excludes the object itself, so a window that is itself a label is added by
        // hand.
        if (auto* label = qobject_cast<QLabel*>(window)) {
            labels.append(label);
        }
        // Rows painted by a delegate are drawn as plain text; they count as shown when their model holds it.
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
            const QAbstractItemModel* model = view->model();
            for (int row = 0; model && row < model->rowCount(); ++row) {
                // Reads roles UserRole+1 to UserRole+16 of column 0; each role that holds the
                // marker counts once, so a single row can add several. Rows add only to shown and
                // never to asMarkup.
                for (int role = Qt::UserRole + 1; role <= Qt::UserRole + 16; ++role) {
                    if (model->index(row, 0).data(role).toString().contains(marker)) {
                        ++result.shown;
                    }
                }
            }
        }
        for (QLabel* label : std::as_const(labels)) {
            if (!label->text().contains(marker)) {
                continue;
            }
            ++result.shown;
            // Qt::AutoText also counts as markup, because QLabel then renders any text that
            // Qt::mightBeRichText accepts as rich text.
            if (label->textFormat() != Qt::PlainText) {
                const QWidget* owner = label->window();
                // Each entry has the form "WindowClass/objectName"; an unnamed label leaves the
                // part after the slash empty.
                result.asMarkup.append(owner->metaObject()->className() + QStringLiteral("/") + label->objectName());
            }
        }
    }
    return result;
}

} // namespace

class TestHostileTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test mode points QStandardPaths at test-only locations, so the screens built below write
        // nothing into the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        // The application styles are applied before any screen is built.
        ui::Theme::apply(*qApp);
    }

    // Cleared before each row so that refused answers from one row do not carry breaker state into
    // the next.
    void init() { ServerCircuitBreaker::instance().reset(); }

    void screens_data()
    {
        QTest::addColumn<QString>("screen");
        // Row names pick the screen below; a name ending in " refused" makes every route answer
        // 422 with the hostile refusal instead of data.
        for (const char* name :
             {"order", "order refused", "orders refused", "dashboard", "dashboard refused", "stock refused",
              "stock movements", "stock movements refused", "stock adjustment dialog", "add product dialog",
              "returns", "returns refused", "offers", "offers refused", "statement", "statement refused", "team",
              "notifications", "notifications refused", "account security", "workplace", "scanned code banner",
              "update prompt"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void screens()
    {
        QFETCH(QString, screen);
        WarehouseFixture f;
        const QString base = f.server.url(QStringLiteral("/api/v1")).toString();
        const TokenSource token = [] { return fixedWarehouseToken(); };
        const bool refused = screen.endsWith(QLatin1String(" refused"));
        // For refused rows the json argument is ignored, so whatever the screen requests fails
        // with a message made of the hostile text.
        const auto answer = [&](const QByteArray& path, const Json& json) {
            f.server.route("GET", path, ScriptedAnswer::json(refused ? 422 : 200, refused ? refusal() : body(json)));
        };
        // An order whose every text field is hostile; it is reused in the order list and in the
        // dashboard's recent orders.
        const Json order = {{"id", 1},
                            {"order_number", h},
                            {"status", "submitted"},
                            {"pharmacy", {{"name_ar", h}, {"address", h}}},
                            {"warehouse_notes", h},
                            {"items", Json::array({{{"id", 3},
                                                    {"quantity", 2},
                                                    {"product_name_snapshot", h},
                                                    {"product", {{"barcode", h}}}}})}};
        answer("/api/v1/warehouse/orders/1", order);
        answer("/api/v1/warehouse/orders", {{"data", Json::array({order})}});
        answer("/api/v1/warehouse/dashboard",
               {{"warehouse", {{"name_ar", h}}}, {"recent_orders", Json::array({order})}});
        answer("/api/v1/warehouse/products",
               {{"data", Json::array({{{"id", 7}, {"product", {{"trade_name_ar", h}}}}})}});
        answer("/api/v1/warehouse/products/7/movements",
               {{"data", Json::array({{{"movement_type", h},
                                       {"reason", h},
                                       {"created_at", h},
                                       {"created_by", {{"name", h}}}}})}});
        answer("/api/v1/warehouse/returns",
               {{"data", Json::array({{{"id", 7}, {"return_number", h}, {"status", h}, {"reason", h}}})}});
        answer("/api/v1/warehouse/offers",
               {{"data", Json::array({{{"id", 4}, {"title_ar", h}, {"offer_type", h}, {"starts_at", h}}})}});
        answer("/api/v1/warehouse/finance/statement",
               {{"summary", {{"balance", h}}},
                {"entries",
                 {{"data", Json::array({{{"description_ar", h}, {"document_number", h}, {"balance_after_iqd", h}}})}}}});
        answer("/api/v1/team",
               {{"members", Json::array({{{"membership_id", 1}, {"name", h}, {"phone", h}, {"job_title", h}}})}});
        answer("/api/v1/notifications",
               {{"unread_count", 1},
                {"notifications", {{"data", Json::array({{{"id", 5}, {"title", h}, {"body", h}, {"created_at", h}}})}}}});
        answer("/api/v1/auth/profile", {{"user", {{"name", h}, {"phone", h}, {"email", h}, {"roles", {h}}}}});

        // Built locally for the movements screen and the adjustment dialog, which take the product
        // directly rather than loading it.
        WarehouseProduct product;
        product.id = 7;
        product.name = hostile;
        TeamService team(base, token);
        AccountService account(base, token);
        PlatformService platform(base, token);
        // The fake secure store holds the session token that the SessionStore passed to HomeShell
        // in the "workplace" row reads.
        auto secureStore = std::make_shared<FakeSecureStore>();
        secureStore->set(SessionStore::tokenKey, QStringLiteral("tok-W"));
        auto sessionStore = std::make_shared<SessionStore>(secureStore);

        // A 1440x900 host window; addWidget reparents the screen into it, so the screen is deleted
        // along with the window, while dialogs are owned by the unique_ptr.
        QWidget window;
        window.resize(1440, 900);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        std::unique_ptr<QWidget> dialog;
        QWidget* shown = nullptr;
        // startsWith("order refused") does not match "orders refused": the seventh character
        // differs (space against 's'), so that row reaches the OrdersScreen branch.
        if (screen.startsWith(QLatin1String("order refused")) || screen == QLatin1String("order")) {
            shown = new OrderFulfilmentScreen(f.service, 1);
        } else if (screen.startsWith(QLatin1String("orders"))) {
            shown = new OrdersScreen(f.service, [] {});
        } else if (screen.startsWith(QLatin1String("dashboard"))) {
            shown = new DashboardScreen(f.service, DashboardActions());
        } else if (screen.startsWith(QLatin1String("stock refused"))) {
            shown = new InventoryScreen(f.service);
        } else if (screen.startsWith(QLatin1String("stock movements"))) {
            shown = new StockMovementsScreen(f.service, product);
        } else if (screen == QLatin1String("stock adjustment dialog")) {
            dialog = std::make_unique<StockAdjustmentDialog>(f.service, product);
        } else if (screen == QLatin1String("add product dialog")) {
            MasterProduct master;
            master.id = 3;
            master.name = hostile;
            master.scientificName = hostile;
            master.barcode = hostile;
            dialog = std::make_unique<AddStockProductDialog>(f.service, master);
        } else if (screen.startsWith(QLatin1String("returns"))) {
            shown = new ReturnsScreen(f.service);
        } else if (screen.startsWith(QLatin1String("offers"))) {
            shown = new OffersScreen(f.service);
        } else if (screen.startsWith(QLatin1String("statement"))) {
            shown = new FinanceStatementScreen(f.service);
        } else if (screen == QLatin1String("team")) {
            // The team screen receives the hostile text directly as its third argument, in
            // addition to the hostile member fields.
            shown = new TeamScreen(team, {QStringLiteral("warehouse"), 5}, hostile);
        } else if (screen.startsWith(QLatin1String("notifications"))) {
            shown = new NotificationsInbox(platform);
        } else if (screen == QLatin1String("account security")) {
            shown = new AccountSecurityScreen(account, false);
        } else if (screen == QLatin1String("workplace")) {
            const Json session = {{"token", "tok-W"},
                                  {"user", {{"id", 17}, {"name", h}}},
                                  {"approval",
                                   {{"organizations", Json::array({{{"id", 5},
                                                                    {"type", "warehouse"},
                                                                    {"status", "approved"},
                                                                    {"name", h}}})}}}};
            HomeShellConfig config;
            config.baseUrl = base;
            config.sessionStore = sessionStore;
            config.cacheDirectory = f.directory.path();
            // The session's user and organisation names are hostile, and the account tab is
            // selected so its labels are the ones shown.
            auto* shell = new HomeShell(UserSession::parse(session), config, [] {});
            shell->selectTab(HomeShell::account);
            shown = shell;
        } else if (screen == QLatin1String("scanned code banner")) {
            shown = new ScannedBarcodeBanner;
            // Published after the banner exists; the holder is process-wide, and it is cleared at
            // the end of the test.
            ScannedBarcodeHolder::instance().publish(hostile);
        } else if (screen == QLatin1String("update prompt")) {
            AppVersionInfo info;
            info.updateAvailable = true;
            info.latestVersion = hostile;
            info.releaseNotes = hostile;
            dialog = std::make_unique<UpdatePrompt>(info, nullptr);
        }
        // Catches row names that match no branch.
        QVERIFY2(shown || dialog, "no such screen");
        if (shown) {
            layout->addWidget(shown);
            window.show();
        } else {
            dialog->show();
        }
        // Polls until at least one hostile text appears (QTRY_VERIFY waits up to 5 s by default),
        // so the markup check runs only after the data has been loaded and shown.
        QTRY_VERIFY(census().shown > 0);
        const LabelCensus found = census();
        QVERIFY2(found.asMarkup.isEmpty(), qPrintable(found.asMarkup.join(QStringLiteral(", "))));
        ScannedBarcodeHolder::instance().setValue(std::nullopt);
    }
};

// QTEST_MAIN creates a QApplication here because the test builds widgets.
QTEST_MAIN(TestHostileTexts)
#include "tst_HostileTexts.moc"
