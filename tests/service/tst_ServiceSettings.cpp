/*
 * Checks how the service base URL is chosen from command-line arguments.
 * ServiceSettings::fromArguments returns either settings or a refusal with an error text, and each
 * row expects the resulting base URL or, when its expected text is empty, a refusal. Plain http is
 * accepted only for loopback hosts; other schemes, empty values, a missing host, queries and
 * credentials are refused.
 */
#include "service/ServiceSettings.h"

#include <QTest>

using namespace talvo;

class TestServiceSettings : public QObject
{
    Q_OBJECT

private slots:
    void baseUrlFromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // An empty expected URL marks a row where the arguments must be refused.
        QTest::addColumn<QString>("expected"); // empty: refused

        // With no "--api-base" argument the default base URL is used, and the leading program name
        // is ignored.
        QTest::newRow("default") << QStringList{"talvo"} << ServiceSettings::defaultBaseUrl;
        QTest::newRow("https") << QStringList{"talvo", "--api-base=https://staging.example.com/api/v1"}
                               << QStringLiteral("https://staging.example.com/api/v1");
        // A trailing slash is dropped, so later path joining does not produce a double slash; a
        // row without a program name still parses.
        QTest::newRow("trailing slash dropped")
            << QStringList{"--api-base=https://h.example/api/v1/"} << QStringLiteral("https://h.example/api/v1");
        // When the flag appears twice, the later value is used.
        QTest::newRow("last one wins") << QStringList{"--api-base=https://a.example/api/v1",
                                                      "--api-base=https://b.example/api/v1"}
                                       << QStringLiteral("https://b.example/api/v1");
        // Any 127.x.x.x address counts as loopback for plain http, not only 127.0.0.1.
        QTest::newRow("http to 127.0.0.1")
            << QStringList{"--api-base=http://127.0.0.1:8080/api/v1"} << QStringLiteral("http://127.0.0.1:8080/api/v1");
        QTest::newRow("http to 127.8.9.10")
            << QStringList{"--api-base=http://127.8.9.10/api/v1"} << QStringLiteral("http://127.8.9.10/api/v1");
        // The bracketed IPv6 loopback is accepted with a port.
        QTest::newRow("http to ::1") << QStringList{"--api-base=http://[::1]:9000/api/v1"}
                                     << QStringLiteral("http://[::1]:9000/api/v1");
        // The localhost check ignores case, but the returned URL keeps the spelling given.
        QTest::newRow("http to localhost")
            << QStringList{"--api-base=http://LocalHost:9000/api/v1"} << QStringLiteral("http://LocalHost:9000/api/v1");
        // Plain http to any other host is refused, private addresses and names that only begin
        // with localhost included.
        QTest::newRow("http to a network host") << QStringList{"--api-base=http://api.example.com/api/v1"} << QString();
        QTest::newRow("http to a private address") << QStringList{"--api-base=http://192.168.1.5/api/v1"} << QString();
        QTest::newRow("http to a localhost look-alike")
            << QStringList{"--api-base=http://localhost.example.com/api/v1"} << QString();
        QTest::newRow("http to 128.0.0.1") << QStringList{"--api-base=http://128.0.0.1/api/v1"} << QString();
        // Only http and https are accepted; other schemes are refused even for loopback.
        QTest::newRow("other scheme") << QStringList{"--api-base=ftp://127.0.0.1/api/v1"} << QString();
        QTest::newRow("empty") << QStringList{"--api-base="} << QString();
        // A URL with an empty host, a query or user credentials is refused even over https.
        QTest::newRow("no host") << QStringList{"--api-base=https:///api/v1"} << QString();
        QTest::newRow("query") << QStringList{"--api-base=https://h.example/api/v1?x=1"} << QString();
        QTest::newRow("credentials") << QStringList{"--api-base=https://u:p@h.example/api/v1"} << QString();
    }
    void baseUrlFromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const ParsedServiceSettings parsed = ServiceSettings::fromArguments(arguments);
        // A refusal must leave settings empty and give a non-empty error text to show.
        if (expected.isEmpty()) {
            QVERIFY(!parsed.settings);
            QVERIFY(!parsed.error.isEmpty());
        } else {
            // On failure the refusal's error text is printed, so a wrongly refused row shows why.
            QVERIFY2(parsed.settings.has_value(), qPrintable(parsed.error));
            QCOMPARE(parsed.settings->baseUrl(), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestServiceSettings)
#include "tst_ServiceSettings.moc"
