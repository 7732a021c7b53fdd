// The signed-in program starting over a slow link: a delaying TLS proxy (slow_link_proxy.py) in front of the
// demo service, trusted through a throw-away certificate authority. For each round-trip time the program is
// started with a stored session and a warm cache, and the benchmark prints the time to the dashboard's fresh
// content, whether the offline read mode appeared (a read served from the cache), whether the circuit opened and
// when writing was possible again, the connections opened, the time of one later read of the dashboard (a pull
// to refresh), and the TLS sessions resumed (the reads after start-up go once more on new connections).
// Under scripts/with-keyring the session is kept in the real secure store, whose reads at start-up take the
// time they take on a desktop; otherwise in memory, where they take none.
//     scripts/with-keyring build/dev/bench/slowlink/bench_slow_link [round-trip times in ms, default 0 150 300 600]

#include "DemoService.h"
#include "ThrowawayCa.h"
#include "core/ConnectionPool.h"
#include "core/TlsSettings.h"
#include "offline/OfflineReadStatus.h"
#include "offline/ServerCircuitBreaker.h"
#include "platform/PlatformServices.h"
#include "plugins/securestore/KeychainSecureStore.h"
#include "session/SessionService.h"
#include "session/SessionStore.h"
#include "shell/AppRoot.h"
#include "shell/HomeShell.h"
#include "support/FakeConnectivity.h"
#include "support/FakeGeolocation.h"
#include "support/FakeSecureStore.h"
#include "support/TaskOutcome.h"
#include "ui/Theme.h"
#include "warehouse/dashboard/DashboardScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;

namespace {

const QString dashboardSection = QStringLiteral("لوحة المتابعة");

// Runs the event loop until done() holds or the limit passes; true when it held.
bool waitUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // No event loop runs here, so objects let go with deleteLater() go only when asked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void pause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

class Proxy
{
public:
    bool start(const QString& certificate, const QString& key, int upstreamPort)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"), {QStringLiteral(TALVO_SLOW_LINK_PROXY), QStringLiteral("--cert"),
                                                    certificate, QStringLiteral("--key"), key,
                                                    QStringLiteral("--upstream-port"), QString::number(upstreamPort)});
        const QByteArray line = readLine();
        if (!line.startsWith("listening ")) {
            return false;
        }
        m_port = line.mid(10).trimmed().toInt();
        return m_port > 0;
    }
    ~Proxy()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    int port() const { return m_port; }
    QByteArray command(const QByteArray& text)
    {
        m_process.write(text + '\n');
        return readLine();
    }
    // connections, handshakes, resumed
    QList<int> stats()
    {
        QList<int> values;
        const QList<QByteArray> words = command("stats").split(' ');
        for (qsizetype i = 1; i < words.size(); i += 2) {
            values.append(words[i].trimmed().toInt());
        }
        while (values.size() < 3) {
            values.append(0);
        }
        return values;
    }

private:
    QByteArray readLine()
    {
        waitUntil([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, 10000);
        return m_process.readLine().trimmed();
    }

    QProcess m_process;
    int m_port = 0;
};

struct Run
{
    qint64 freshMs = -1; // dashboard answered by the service
    bool dashboardCached = false;
    bool offlineRead = false; // any read served from the cache
    bool circuitOpened = false;
    qint64 writableAgainMs = -1;
    int opened = 0;
    int handshakes = 0;
    int resumed = 0;
    qint64 laterReadMs = -1;
    qint64 themeMs = 0;
};

class Bench
{
public:
    Bench(QString baseUrl, std::shared_ptr<SecureStore> secure, QString cacheDirectory, Proxy& proxy)
        : m_baseUrl(std::move(baseUrl)), m_secure(std::move(secure)), m_cacheDirectory(std::move(cacheDirectory)),
          m_proxy(proxy)
    {
        m_sessionStore =
            std::make_shared<SessionStore>(m_secure, Clock::system(), [](QString) -> QCoro::Task<void> { co_return; });
        m_platform.secureStore = m_secure;
        m_platform.connectivity = std::make_shared<test::FakeConnectivity>();
        m_platform.geolocation = std::make_shared<test::FakeGeolocation>();
    }

    bool signIn()
    {
        SessionService sessions(m_baseUrl, m_sessionStore);
        const auto outcome = test::runTask(sessions.signIn(QString::fromLatin1(DemoService::kManagerPassword),
                                                           QString::fromLatin1(DemoService::kManagerPhone)));
        return outcome.ok();
    }

    // One start of the program as a user would see it, over a link of rttMs.
    Run start(int rttMs)
    {
        Run run;
        m_proxy.command("rtt " + QByteArray::number(rttMs));
        // A new process: no connections, no TLS sessions, the circuit closed, no read served yet.
        ConnectionPool::instance().clear();
        ServerCircuitBreaker::instance().reset();
        offlineReadStatus().set(OfflineReadStatus{});
        pause(300);
        const QList<int> before = m_proxy.stats();
        const int openedBefore = ConnectionPool::instance().connectionsOpened();

        QElapsedTimer clock;
        QObject context;
        const QMetaObject::Connection watchReads = QObject::connect(
            &offlineReadStatus(), &OfflineReadStatusNotifier::changed, &context, [&](const OfflineReadStatus& status) {
                const bool cached =
                    status.mode == OfflineReadMode::cachedFresh || status.mode == OfflineReadMode::cachedStale;
                run.offlineRead |= cached;
                if (status.section == dashboardSection) {
                    if (status.mode == OfflineReadMode::online && run.freshMs < 0) {
                        run.freshMs = clock.elapsed();
                    }
                    run.dashboardCached |= cached;
                }
            });
        QTimer circuitWatch;
        QObject::connect(&circuitWatch, &QTimer::timeout, &context, [&] {
            if (ServerCircuitBreaker::instance().isOpen()) {
                run.circuitOpened = true;
                run.writableAgainMs = -1;
            } else if (run.circuitOpened && run.writableAgainMs < 0 && !ServerCircuitBreaker::instance().isBlocked()) {
                run.writableAgainMs = clock.elapsed();
            }
        });
        circuitWatch.start(2);

        AppRootConfig config;
        config.baseUrl = m_baseUrl;
        config.platform = &m_platform;
        config.versionName = QStringLiteral("2.5.0");
        config.buildNumber = QStringLiteral("30");
        config.sessionStore = m_sessionStore;
        config.cacheDirectory = m_cacheDirectory;
        // As the entry point starts the program: the connections first, then the theme, then the root.
        clock.start();
        ConnectionPool::instance().warm(QUrl(m_baseUrl));
        ui::Theme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
        run.themeMs = clock.elapsed();
        auto root = std::make_unique<AppRoot>(config);
        root->resize(1440, 900);
        root->show();

        DashboardScreen* dashboard = nullptr;
        waitUntil(
            [&] {
                auto* shell = root->findChild<HomeShell*>();
                dashboard = shell ? shell->dashboard() : nullptr;
                return dashboard && dashboard->snapshot() && !dashboard->isLoading() &&
                       (run.freshMs >= 0 || (run.dashboardCached && run.writableAgainMs >= 0));
            },
            30000);
        // The other first reads end too, and late answers arrive.
        pause(qMax(600, 3 * rttMs));

        if (dashboard) {
            const qint64 laterStart = clock.elapsed();
            qint64 laterEnd = -1;
            QObject::connect(&offlineReadStatus(), &OfflineReadStatusNotifier::changed, &context,
                             [&](const OfflineReadStatus& status) {
                                 if (status.section == dashboardSection && laterEnd < 0) {
                                     laterEnd = clock.elapsed();
                                 }
                             });
            dashboard->reload();
            waitUntil([&] { return laterEnd >= 0 && !dashboard->isLoading(); }, 20000);
            run.laterReadMs = laterEnd >= 0 ? laterEnd - laterStart : -1;
            circuitWatch.stop();
            QObject::disconnect(watchReads);
            // Once more on new connections, which resume the TLS session of the first ones.
            ConnectionPool::instance().closeIdle();
            laterEnd = -1;
            dashboard->reload();
            waitUntil([&] { return laterEnd >= 0 && !dashboard->isLoading(); }, 20000);
        }
        const QList<int> after = m_proxy.stats();
        run.opened = ConnectionPool::instance().connectionsOpened() - openedBefore;
        run.handshakes = after[1] - before[1];
        run.resumed = after[2] - before[2];
        circuitWatch.stop();
        root.reset();
        pause(200);
        return run;
    }

private:
    QString m_baseUrl;
    std::shared_ptr<SecureStore> m_secure;
    QString m_cacheDirectory;
    Proxy& m_proxy;
    std::shared_ptr<SessionStore> m_sessionStore;
    PlatformServices m_platform;
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString msText(qint64 ms)
{
    return ms < 0 ? QStringLiteral("-") : QString::number(ms);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QElapsedTimer firstTheme;
    firstTheme.start();
    ui::Theme::apply(app);
    std::printf("first theme of the process: %lld ms\n", static_cast<long long>(firstTheme.elapsed()));
    QList<int> rtts;
    for (int i = 1; i < argc; ++i) {
        rtts.append(QByteArray(argv[i]).toInt());
    }
    if (rtts.isEmpty()) {
        rtts = {0, 150, 300, 600};
    }

    DemoService demo;
    if (!demo.start()) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    test::ThrowawayCa authority(QStringLiteral("talvo slow link authority"));
    QTemporaryDir directory;
    const test::ThrowawayCa::Issued issued =
        authority.issue({QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")});
    const QString certificate = directory.filePath(QStringLiteral("proxy.crt"));
    const QString key = directory.filePath(QStringLiteral("proxy.key"));
    if (!authority.isValid() || !writeFile(certificate, issued.certificatePem) || !writeFile(key, issued.keyPem)) {
        std::fprintf(stderr, "no certificate for the proxy\n");
        return 1;
    }
    TlsSettings::setTrustedAuthorities(QSslCertificate::fromData(authority.certificatePem()));
    Proxy proxy;
    if (!proxy.start(certificate, key, demo.apiPort())) {
        std::fprintf(stderr, "the proxy did not start\n");
        return 1;
    }
    const QString baseUrl = QStringLiteral("https://127.0.0.1:%1/api/v1").arg(proxy.port());
    QTemporaryDir cache;
    const bool keyring = !qEnvironmentVariableIsEmpty("TALVO_IN_KEYRING");
    std::shared_ptr<SecureStore> secure;
    if (keyring) {
        secure = std::make_shared<KeychainSecureStore>();
    } else {
        secure = std::make_shared<test::FakeSecureStore>();
    }
    std::printf("session kept in %s\n", keyring ? "the real secure store" : "memory");
    Bench bench(baseUrl, secure, cache.path(), proxy);
    if (!bench.signIn()) {
        std::fprintf(stderr, "sign-in through the proxy failed\n");
        return 1;
    }
    // A first start fills the cache and stores the verified location, as yesterday's work would have.
    bench.start(0);

    std::printf("%-6s %-9s %-8s %-8s %-9s %-11s %-6s %-7s %-8s %-8s\n", "rtt", "fresh_ms", "offline", "circuit",
                "write_ms", "connections", "tls", "resumed", "later_ms", "theme_ms");
    for (int rtt : rtts) {
        const Run run = bench.start(rtt);
        std::printf("%-6d %-9s %-8s %-8s %-9s %-11d %-6d %-7d %-8s %-8lld\n", rtt, qPrintable(msText(run.freshMs)),
                    run.offlineRead ? "yes" : "no", run.circuitOpened ? "opened" : "closed",
                    qPrintable(run.circuitOpened ? msText(run.writableAgainMs) : QStringLiteral("always")), run.opened,
                    run.handshakes, run.resumed, qPrintable(msText(run.laterReadMs)),
                    static_cast<long long>(run.themeMs));
        std::fflush(stdout);
    }
    std::printf("fresh_ms: start to the dashboard answered by the service; offline: a read served from the cache;\n"
                "circuit: whether writes were refused at some point; write_ms: when writing was possible again;\n"
                "connections: opened by the program; tls/resumed: handshakes seen by the proxy and sessions resumed;\n"
                "later_ms: one later read of the dashboard (pull to refresh); theme_ms: the theme applied after\n"
                "the connections were started, before the root is built, as the entry point does.\n");
    return 0;
}
