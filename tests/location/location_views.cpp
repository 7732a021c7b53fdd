// Draws every view of the location gate in Arabic, right to left, at 1440 x 900 and writes them as PNG files
// into the directory given as the first argument, for a person to look at. Not a test.
#include "location/LocationCaptureScreen.h"
#include "location/LocationGate.h"
#include "location/LocationRequiredDialog.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/LocationService.h"
#include "support/FakeGeolocation.h"
#include "support/FakeSecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace talvo;
using namespace talvo::test;

namespace {

const QByteArray statusPath = "/api/v1/organization/location";
const QByteArray unverified = R"({"organization":{"type":"warehouse","id":5,"name_ar":"مذخر دجلة للتجهيزات الدوائية",)"
                              R"("location_verified":false,"location_verified_at":null}})";
const QByteArray verified = R"({"organization":{"type":"warehouse","id":5,"name_ar":"مذخر دجلة للتجهيزات الدوائية",)"
                            R"("location_verified":true,"location_verified_at":"2026-03-01T09:20:00.000Z"}})";

// One gate wired to its own loopback server and fake geolocation. The geolocation is shared with
// the service config, so a scene can change permission, services or fix after open().
struct Scene
{
    std::unique_ptr<LoopbackHttpServer> server = std::make_unique<LoopbackHttpServer>();
    std::shared_ptr<FakeGeolocation> geolocation = std::make_shared<FakeGeolocation>();
    std::unique_ptr<LocationGate> gate;

    void open()
    {
        LocationServiceConfig config;
        // The service talks to the loopback server under /api/v1, with a token that is always
        // "tok" and session organization 5, the same id the status answers carry.
        config.baseUrl = server->url(QStringLiteral("/api/v1")).toString();
        config.tokenSource = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); };
        config.secureStore = std::make_shared<FakeSecureStore>();
        config.sessionOrganizationId = 5;
        config.geolocation = geolocation;
        // The second argument builds the placeholder widget as a plain centred label; the third is
        // a callback that does nothing here.
        gate = std::make_unique<LocationGate>(
            LocationService::create(config),
            [] {
                auto* workplace = new QLabel(QStringLiteral("الصفحة الرئيسية"));
                workplace->setAlignment(Qt::AlignCenter);
                return static_cast<QWidget*>(workplace);
            },
            [] {});
        gate->resize(1440, 900);
        gate->show();
    }
};

void save(QWidget* widget, const QString& directory, const QString& name)
{
    // qWait keeps the event loop running, so pending replies and layout are processed before the
    // widget is grabbed.
    QTest::qWait(400);
    widget->grab().save(QDir(directory).filePath(name + QStringLiteral(".png")));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ui::Theme::apply(application);
    // Without an argument the images go to the current directory.
    const QString directory = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // The breaker is one shared instance, so it is reset before the first scene.
    ServerCircuitBreaker::instance().reset();

    {
        // Each block owns its scene, so its gate and server are destroyed before the next scene
        // starts; here the status request is never answered, leaving the gate loading.
        Scene scene;
        scene.server->route("GET", statusPath, ScriptedAnswer::neverAnswer());
        scene.open();
        save(scene.gate.get(), directory, QStringLiteral("1-loading"));
    }
    {
        Scene scene;
        // A 503 whose body carries a message, for the error view.
        scene.server->route("GET", statusPath,
                            ScriptedAnswer::json(503, R"({"message":"الخدمة متوقفة مؤقتاً للصيانة."})"));
        scene.open();
        save(scene.gate.get(), directory, QStringLiteral("2-error"));
    }
    {
        Scene scene;
        scene.server->route("GET", statusPath, ScriptedAnswer::json(200, unverified));
        // Unverified organization with location services off; the saved names mark the capture
        // screen, its first dialog and the capture error after continuing.
        scene.geolocation->servicesOn = false;
        scene.open();
        QTest::qWait(400);
        LocationRequiredDialog* dialog = scene.gate->captureScreen()->requiredDialog();
        save(scene.gate.get(), directory, QStringLiteral("3-capture"));
        dialog->grab().save(QDir(directory).filePath(QStringLiteral("4-first-dialog.png")));
        dialog->findChild<QPushButton*>(QStringLiteral("continueButton"))->click();
        save(scene.gate.get(), directory, QStringLiteral("5-capture-error"));
        // The save request is routed to never answer and a good fix is supplied, so
        // captureAndSave() stays in progress for the busy image.
        ScriptedAnswer slow = ScriptedAnswer::neverAnswer();
        scene.server->route("POST", statusPath, slow);
        scene.geolocation->servicesOn = true;
        scene.geolocation->fix = FakeGeolocation::goodFix(6.0);
        scene.gate->captureScreen()->captureAndSave();
        save(scene.gate.get(), directory, QStringLiteral("6-capture-busy"));
    }
    {
        Scene scene;
        scene.server->route("GET", statusPath, ScriptedAnswer::json(200, verified));
        // Verified organization, but permission is denied for good.
        scene.geolocation->permission = LocationPermission::deniedForever;
        scene.open();
        save(scene.gate.get(), directory, QStringLiteral("7-permission-settings"));
    }
    {
        Scene scene;
        scene.server->route("GET", statusPath, ScriptedAnswer::json(200, verified));
        scene.geolocation->permission = LocationPermission::denied;
        scene.open();
        save(scene.gate.get(), directory, QStringLiteral("8-permission-grant"));
        // The system never answers the request.
        scene.geolocation->permissionAfterRequest = LocationPermission::denied;
        // Clicked after the grant image; qWait(200) plus save's own 400 ms give the request time
        // before the last image.
        scene.gate->findChild<QPushButton*>(QStringLiteral("permissionMainButton"))->click();
        QTest::qWait(200);
        save(scene.gate.get(), directory, QStringLiteral("9-permission-no-answer"));
    }
    return 0;
}
