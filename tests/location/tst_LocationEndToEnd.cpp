#include "DemoService.h"
#include "PtyGpsReceiver.h"
#include "SerialNmeaGeolocation.h"
#include "location/LocationCaptureScreen.h"
#include "location/LocationGate.h"
#include "location/LocationRequiredDialog.h"
#include "offline/ServerCircuitBreaker.h"
#include "platform/PlatformServices.h"
#include "service/LocationGateRecord.h"
#include "session/SessionStore.h"
#include "shell/AppRoot.h"
#include "shell/HomeShell.h"
#include "support/FakeConnectivity.h"
#include "support/FakeSecureStore.h"
#include "support/ProgramRun.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;
using demo::test::Json;
using Screen = AppRoot::Screen;
using View = LocationGate::View;

// The whole program against the demo service with a GPS receiver on a (pseudo-terminal) serial port: a warehouse
// without a verified location registers it and reaches the workplace; the next start needs no service at all.
class TestLocationEndToEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppRoot> startProgram(const QString& gpsPort)
    {
        // Every start finds what the one before left: the same secure store and cache directory.
        m_run = std::make_unique<ProgramRun>(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_apiPort),
                                             ProgramRun::CachePurge::none, m_secure);
        m_run->platform.geolocation = std::make_shared<SerialNmeaGeolocation>(gpsPort, 9600, nullptr);
        m_run->config.cacheDirectory = m_cache.path();
        return m_run->start();
    }

    // Signs the unverified warehouse's user in and answers the capture screen's first dialog.
    void signInAndCapture(AppRoot& root)
    {
        ProgramRun::signInThroughScreen(root, QStringLiteral("07901234567"), QStringLiteral("Dijla@2025"));
        QTRY_COMPARE_WITH_TIMEOUT(root.screen(), Screen::signedIn, 15000);
        auto* gate = qobject_cast<LocationGate*>(root.currentScreen());
        QVERIFY(gate);
        QTRY_COMPARE_WITH_TIMEOUT(gate->view(), View::capture, 10000);
        QVERIFY(!root.findChild<HomeShell*>());
        QTRY_VERIFY(gate->captureScreen()->requiredDialog() && gate->captureScreen()->requiredDialog()->isVisible());
        QTest::mouseClick(gate->captureScreen()->requiredDialog()->findChild<QPushButton*>("continueButton"),
                          Qt::LeftButton);
    }

    DemoService m_demo;
    int m_apiPort = 0;
    PtyGpsReceiver m_receiver;
    QTemporaryDir m_cache;
    std::shared_ptr<FakeSecureStore> m_secure = std::make_shared<FakeSecureStore>();
    std::unique_ptr<ProgramRun> m_run;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ServerCircuitBreaker::instance().reset();
        QVERIFY(m_demo.start());
        m_apiPort = m_demo.apiPort();
        QVERIFY(m_receiver.isOpen());
        QVERIFY(m_cache.isValid());
    }

    // What scripts/run gives a newcomer: the simulated receiver script on a pseudo-terminal, and the demo
    // account whose warehouse has no verified location yet.
    void demoAccountCapturesThroughTheSimulatedReceiver()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QVERIFY2(!python.isEmpty(), "python3 runs the simulated receiver");
        QProcess simulator;
        simulator.start(python, {QStringLiteral(TALVO_GPS_SIMULATOR), QStringLiteral("--interval"),
                                 QStringLiteral("0.2")});
        QVERIFY(simulator.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(simulator.canReadLine(), 10000);
        const QString port = QString::fromLocal8Bit(simulator.readLine()).trimmed();
        QVERIFY(port.startsWith(QLatin1String("/dev/")));
        {
            auto root = startProgram(port);
            signInAndCapture(*root);
            if (QTest::currentTestFailed()) {
                return;
            }
            QTRY_VERIFY_WITH_TIMEOUT(root->findChild<HomeShell*>() && root->findChild<HomeShell*>()->isVisible(), 20000);
        }
        simulator.terminate();
        QVERIFY(simulator.waitForFinished(5000));
        QCOMPARE(simulator.exitCode(), 0);

        const std::string token = m_demo.signIn("07901234567", "Dijla@2025");
        const Json status = m_demo.api("GET", "/organization/location?organization_type=warehouse", std::nullopt, token).json;
        const Json& organization = status["organization"];
        QVERIFY(organization["location_verified"] == Json(true));
        QVERIFY(organization["accuracy_meters"].get<double>() <= 10.0);
        // Within about 50 metres of the demo warehouse.
        QVERIFY(qAbs(organization["latitude"].get<double>() - 33.3152) < 0.0005);
        QVERIFY(qAbs(organization["longitude"].get<double>() - 44.4219) < 0.0005);

        // As before, for the next test: not verified, nobody signed in.
        const std::string id = std::to_string(organization["id"].get<long long>());
        QCOMPARE(m_demo.control("POST", "/data/organizations/" + id + "/unverify-location").status, 200);
        m_secure = std::make_shared<FakeSecureStore>();
        ServerCircuitBreaker::instance().reset();
    }

    void unverifiedWarehouseCapturesWithTheReceiverThenStartsFromTheRecord()
    {
        m_receiver.setEpoch(PtyGpsReceiver::epoch(1, 10, 0.8, 2.4, 1.8));
        m_receiver.start(200);
        {
            auto root = startProgram(m_receiver.portName());
            signInAndCapture(*root);
            if (QTest::currentTestFailed()) {
                return;
            }
            auto* gate = qobject_cast<LocationGate*>(root->currentScreen());
            QTRY_VERIFY_WITH_TIMEOUT(root->findChild<HomeShell*>() && root->findChild<HomeShell*>()->isVisible(), 20000);
            QCOMPARE(gate->view(), View::permissionGuard);
            QVERIFY(m_secure->contains(LocationGateRecord::key));
        }
        // The service really recorded it.
        const std::string token = m_demo.signIn("07901234567", "Dijla@2025");
        const Json status = m_demo.api("GET", "/organization/location?organization_type=warehouse", std::nullopt, token).json;
        QVERIFY(status["organization"]["location_verified"] == Json(true));
        QVERIFY(qAbs(status["organization"]["accuracy_meters"].get<double>() - 3.0) < 1e-9);
        QVERIFY(qAbs(status["organization"]["latitude"].get<double>() - 33.3152) < 1e-9);

        // Restart with the service gone: the stored session and the gate record open the workplace at once.
        m_demo.stop();
        ServerCircuitBreaker::instance().reset();
        auto root = startProgram(m_receiver.portName());
        QList<View> views;
        QTRY_COMPARE_WITH_TIMEOUT(root->screen(), Screen::signedIn, 15000);
        auto* gate = qobject_cast<LocationGate*>(root->currentScreen());
        QVERIFY(gate);
        connect(gate, &LocationGate::viewChanged, this, [&views](View view) { views.append(view); });
        QTRY_VERIFY_WITH_TIMEOUT(root->findChild<HomeShell*>() && root->findChild<HomeShell*>()->isVisible(), 5000);
        // The background refresh meets no service: it ends and changes nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!gate->isRefreshing(), 15000);
        QVERIFY(!views.contains(View::error));
        QVERIFY(!views.contains(View::capture));
        QCOMPARE(gate->view(), View::permissionGuard);
    }
};

QTEST_MAIN(TestLocationEndToEnd)
#include "tst_LocationEndToEnd.moc"
