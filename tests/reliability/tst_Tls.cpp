// HTTPS against the demo service with certificates from a throw-away authority: only a peer that proves
// itself is spoken to. Every refusal is the transport's failure, nothing falls back to plain HTTP, and no
// request (so no Authorization header) reaches the service before the peer is verified.

#include "DemoService.h"
#include "ThrowawayCa.h"
#include "core/TlsSettings.h"
#include "core/TransportErrors.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/ApiException.h"
#include "service/WarehouseService.h"
#include "support/TaskOutcome.h"

#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;
using demo::test::Json;

namespace {

// Each value picks how the demo service is started. plainHttp starts it without certificate
// arguments, so it speaks plain HTTP on the port the client dials as HTTPS. systemTrustOnly serves
// a good certificate, but the trusted authorities are cleared while the requests run.
enum class Peer { good, wrongHost, expired, untrusted, plainHttp, systemTrustOnly };

// The token is taken by value, so the coroutine frame owns its own copy and does not depend on the
// calling lambda after it returns.
QCoro::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return std::optional<QString>(token);
}

// A short write counts as failure, just like a failed open, so a half-written key or certificate
// stops the row.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Counts the entries in the demo service's request log. A missing "requests" member counts as 0
// through the empty-array default.
int loggedRequests(const DemoService& demo)
{
    return int(demo.control("GET", "/requests").json.value("requests", Json::array()).size());
}

} // namespace

// Lets QTest::addColumn<Peer> and QFETCH store the enum in data rows.
Q_DECLARE_METATYPE(Peer)

class TestTls : public QObject
{
    Q_OBJECT

private:
    // m_trusted is installed as the only authority in initTestCase. m_stranger issues certificates
    // that chain to nothing the client trusts.
    ThrowawayCa m_trusted{QStringLiteral("talvo test authority")};
    ThrowawayCa m_stranger{QStringLiteral("talvo unknown authority")};
    QTemporaryDir m_directory;

private slots:
    void initTestCase()
    {
        QVERIFY(m_trusted.isValid() && m_stranger.isValid() && m_directory.isValid());
        // Requiring exactly one parsed certificate guarantees that the installed authority list
        // holds just the test authority.
        const QList<QSslCertificate> authority = QSslCertificate::fromData(m_trusted.certificatePem());
        QCOMPARE(authority.size(), 1);
        TlsSettings::setTrustedAuthorities(authority);
    }

    // Restores an empty list so that nothing later in the process inherits the throw-away
    // authority.
    void cleanupTestCase() { TlsSettings::setTrustedAuthorities({}); }

    void peers_data()
    {
        QTest::addColumn<Peer>("peer");
        QTest::addColumn<QString>("reason"); // part of the transport's text; empty: the peer is accepted
        QTest::newRow("good certificate") << Peer::good << QString();
        QTest::newRow("wrong host name") << Peer::wrongHost << QStringLiteral("host name");
        QTest::newRow("expired") << Peer::expired << QStringLiteral("expired");
        QTest::newRow("untrusted authority") << Peer::untrusted << QStringLiteral("issuer");
        // A plain HTTP server cannot answer the TLS handshake, so the refusal text is expected to
        // mention SSL.
        QTest::newRow("plain HTTP on the HTTPS port") << Peer::plainHttp << QStringLiteral("SSL");
        // Without the test authority, the otherwise good certificate has an unknown issuer, the
        // same reason as a stranger's certificate.
        QTest::newRow("system trust only") << Peer::systemTrustOnly << QStringLiteral("issuer");
    }

    void peers()
    {
        QFETCH(Peer, peer);
        QFETCH(QString, reason);

        QStringList arguments;
        if (peer != Peer::plainHttp) {
            ThrowawayCa::Issued issued;
            const QStringList loopback{QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")};
            if (peer == Peer::wrongHost) {
                issued = m_trusted.issue({QStringLiteral("DNS:wrong.example")});
            } else if (peer == Peer::expired) {
                // The two negative offsets put the whole validity window in the past, which the
                // "expired" reason relies on.
                issued = m_trusted.issue(loopback, -30, -1);
            } else if (peer == Peer::untrusted) {
                issued = m_stranger.issue(loopback);
            } else {
                issued = m_trusted.issue(loopback);
            }
            QVERIFY(!issued.certificatePem.isEmpty());
            // Each row gets distinct file names built from its tag, e.g. "wrong host name" becomes
            // wrong_host_name.crt and wrong_host_name.key.
            const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), '_');
            const QString certificate = m_directory.filePath(name + QStringLiteral(".crt"));
            const QString key = m_directory.filePath(name + QStringLiteral(".key"));
            QVERIFY(writeFile(certificate, issued.certificatePem) && writeFile(key, issued.keyPem));
            arguments = {QStringLiteral("--tls-cert"), certificate, QStringLiteral("--tls-key"), key};
        }
        DemoService demo;
        QVERIFY(demo.start(arguments));
        const QString token = QStringLiteral("a-token-that-must-not-leave-unverified");
        // Trust is cleared only after the service has started and before the client is built. It
        // is restored once both requests have finished, so later rows run with the test authority
        // again.
        if (peer == Peer::systemTrustOnly) {
            TlsSettings::setTrustedAuthorities({});
        }

        ServerCircuitBreaker breaker;
        QTemporaryDir cache;
        const TokenSource tokenSource = [token] { return tokenOf(token); };
        auto store = std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), tokenSource, Clock::system(),
                                                         cache.path());
        WarehouseService service(QStringLiteral("https://127.0.0.1:%1/api/v1").arg(demo.apiPort()),
                                 OfflineReadClient::createShared(store, &breaker), tokenSource);
        const auto read = runTask(service.getDashboard());
        // Resetting the breaker after a refused read means the write's outcome depends on the
        // peer, not on what the breaker recorded from the read.
        breaker.reset();
        const auto write = runTask(service.startPreparingOrder(1, QString()));
        if (peer == Peer::systemTrustOnly) {
            TlsSettings::setTrustedAuthorities(QSslCertificate::fromData(m_trusted.certificatePem()));
        }

        if (reason.isEmpty()) {
            // The peer is verified; the made-up token is then refused by the service itself.
            QVERIFY(read.errorAs<ApiException>().has_value());
            QVERIFY(write.errorAs<ApiException>().has_value());
            // Exactly one logged request per call: both reached the service once the peer was
            // verified.
            QCOMPARE(loggedRequests(demo), 2);
            return;
        }
        for (const std::optional<TransportError>& failure :
             {read.errorAs<TransportError>(), write.errorAs<TransportError>()}) {
            QVERIFY(failure.has_value());
            // On a mismatch, the actual transport message is printed as the failure text.
            QVERIFY2(failure->message().contains(reason, Qt::CaseInsensitive), qPrintable(failure->message()));
        }
        qInfo("refused: %s", qPrintable(read.errorAs<TransportError>()->message()));
        // Nothing reached the service: no request, so no Authorization header, and no second try in plain HTTP.
        QCOMPARE(loggedRequests(demo), 0);
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "tst_Tls.moc"
