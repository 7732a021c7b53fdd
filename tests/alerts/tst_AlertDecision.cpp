/*
 * Checks AlertDecision::decide against a table of earlier and current work counts and program
 * states, the alert texts built from new counts, and that AlertSettings keeps alert and sound
 * choices apart per user in one file. Each decide_data row holds seven inputs and seven expected
 * fields.
 */
#include "alerts/AlertDecision.h"
#include "alerts/AlertSettings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace talvo;

// QTest columns of these types need them registered as metatypes.
Q_DECLARE_METATYPE(std::optional<talvo::WorkCounts>)
Q_DECLARE_METATYPE(talvo::WorkCounts)
Q_DECLARE_METATYPE(std::optional<qint64>)

// What one look for new work leads to, for every state the program can be in.
class TestAlertDecision : public QObject
{
    Q_OBJECT

private slots:
    void decide_data()
    {
        QTest::addColumn<std::optional<WorkCounts>>("previous");
        QTest::addColumn<WorkCounts>("current");
        QTest::addColumn<bool>("fromCache");
        QTest::addColumn<bool>("sameSession");
        QTest::addColumn<bool>("alertsOn");
        QTest::addColumn<bool>("soundOn");
        QTest::addColumn<bool>("windowActive");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<qint64>("newOrders");
        QTest::addColumn<qint64>("newNotifications");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("attention");
        QTest::addColumn<std::optional<qint64>>("trayCount");
        QTest::addColumn<std::optional<WorkCounts>>("baseline");

        // none means no earlier look and hidden a tray without a count; a first look with none
        // only sets the baseline and shows 4 orders.
        const std::optional<WorkCounts> none;
        const auto counts = [](qint64 orders, qint64 unread) { return WorkCounts{orders, unread}; };
        const auto some = [](qint64 orders, qint64 unread) { return std::optional(WorkCounts{orders, unread}); };
        const std::optional<qint64> hidden;

        // previous, current, cache, same, on, sound, active -> notify, orders, notes, sound, attention, tray, baseline
        QTest::newRow("first look is only the baseline")
            << none << counts(4, 2) << false << true << true << true << false
            << false << 0ll << 0ll << false << false << std::optional<qint64>(4) << some(4, 2);
        // Equal figures alert nothing; tray and baseline stay at 4 orders and 2 unread.
        QTest::newRow("same figures alert nothing")
            << some(4, 2) << counts(4, 2) << false << true << true << true << false
            << false << 0ll << 0ll << false << false << std::optional<qint64>(4) << some(4, 2);
        // From 4 to 6 orders newOrders is the difference, 2; the inactive window adds an attention
        // request, and the baseline moves to 6 and 2.
        QTest::newRow("two more orders, window behind others")
            << some(4, 2) << counts(6, 2) << false << true << true << true << false
            << true << 2ll << 0ll << true << true << std::optional<qint64>(6) << some(6, 2);
        // An active window drops only the attention request; notification and sound still come.
        QTest::newRow("window active: no taskbar request")
            << some(4, 2) << counts(5, 2) << false << true << true << true << true
            << true << 1ll << 0ll << true << false << std::optional<qint64>(5) << some(5, 2);
        QTest::newRow("muted: no sound")
            << some(4, 2) << counts(5, 2) << false << true << true << false << false
            << true << 1ll << 0ll << false << true << std::optional<qint64>(5) << some(5, 2);
        // Unread rising from 2 to 3 with orders unchanged counts as one new notification.
        QTest::newRow("new notification only")
            << some(4, 2) << counts(4, 3) << false << true << true << true << false
            << true << 0ll << 1ll << true << true << std::optional<qint64>(4) << some(4, 3);
        // Falling counts alert nothing, yet the baseline still drops to 1 and 0.
        QTest::newRow("orders reviewed: fewer waiting, no alert")
            << some(4, 2) << counts(1, 0) << false << true << true << true << false
            << false << 0ll << 0ll << false << false << std::optional<qint64>(1) << some(1, 0);
        // Because the baseline followed the drop, 1 to 3 orders yields 2 new ones.
        QTest::newRow("after a drop, a rise is new orders")
            << some(1, 0) << counts(3, 0) << false << true << true << true << false
            << true << 2ll << 0ll << true << true << std::optional<qint64>(3) << some(3, 0);
        // With alerts off the tray count is hidden, but the baseline takes 9 and 5, so a later
        // look compares against those.
        QTest::newRow("alerts off: nothing, yet the baseline moves")
            << some(4, 2) << counts(9, 5) << false << true << false << true << false
            << false << 0ll << 0ll << false << false << hidden << some(9, 5);
        // Without the same session the tray count is hidden and the baseline stays at 4 and 2.
        QTest::newRow("signed out or another session: nothing, baseline kept")
            << some(4, 2) << counts(9, 5) << false << false << true << true << false
            << false << 0ll << 0ll << false << false << hidden << some(4, 2);
        // Cached figures leave the baseline alone; the tray shows the baseline's 4 orders, not the
        // cached 9.
        QTest::newRow("cached figures: nothing, baseline kept")
            << some(4, 2) << counts(9, 5) << true << true << true << true << false
            << false << 0ll << 0ll << false << false << std::optional<qint64>(4) << some(4, 2);
        // With no baseline yet, cached figures set none and hide the tray count, leaving the first
        // network look to set it.
        QTest::newRow("cached figures before any network look")
            << none << counts(9, 5) << true << true << true << true << false
            << false << 0ll << 0ll << false << false << hidden << none;
    }

    void decide()
    {
        QFETCH(std::optional<WorkCounts>, previous);
        QFETCH(WorkCounts, current);
        QFETCH(bool, fromCache);
        QFETCH(bool, sameSession);
        QFETCH(bool, alertsOn);
        QFETCH(bool, soundOn);
        QFETCH(bool, windowActive);
        AlertInput input;
        input.previous = previous;
        input.current = current;
        input.fromCache = fromCache;
        input.sameSession = sameSession;
        input.alertsOn = alertsOn;
        input.soundOn = soundOn;
        input.windowActive = windowActive;

        const AlertDecision decision = AlertDecision::decide(input);
        QTEST(decision.notify, "notify");
        QTEST(decision.newOrders, "newOrders");
        QTEST(decision.newNotifications, "newNotifications");
        QTEST(decision.sound, "sound");
        QTEST(decision.requestAttention, "attention");
        QTEST(decision.trayCount, "trayCount");
        QTEST(decision.baseline, "baseline");
    }

    // Each kind gives its own title; when both are new the orders title is used and the message
    // holds both lines joined by a newline.
    void texts_data()
    {
        QTest::addColumn<qint64>("orders");
        QTest::addColumn<qint64>("notes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("orders") << 3ll << 0ll << QStringLiteral("طلبات جديدة")
                                << QStringLiteral("طلبات جديدة بانتظار المراجعة: 3");
        QTest::newRow("notifications") << 0ll << 2ll << QStringLiteral("إشعارات جديدة")
                                       << QStringLiteral("إشعارات جديدة غير مقروءة: 2");
        QTest::newRow("both") << 1ll << 1ll << QStringLiteral("طلبات جديدة")
                              << QStringLiteral("طلبات جديدة بانتظار المراجعة: 1\nإشعارات جديدة غير مقروءة: 1");
    }

    void texts()
    {
        QFETCH(qint64, orders);
        QFETCH(qint64, notes);
        AlertDecision decision;
        decision.newOrders = orders;
        decision.newNotifications = notes;
        QTEST(decision.title(), "title");
        QTEST(decision.message(), "message");
    }

    // Users 7 and 8 share one file and start with alerts and sound on; each changes a different
    // switch, and once the inner block ends both are read again to show neither change reached the
    // other.
    void settingsAreKeptPerUser()
    {
        QTemporaryDir directory;
        const QString file = directory.filePath(QStringLiteral("settings.ini"));
        {
            AlertSettings first(7, file);
            QVERIFY(first.alertsOn());
            QVERIFY(first.soundOn());
            first.setSoundOn(false);
            AlertSettings second(8, file);
            second.setAlertsOn(false);
        }
        const AlertSettings first(7, file);
        QVERIFY(first.alertsOn());
        QVERIFY(!first.soundOn());
        const AlertSettings second(8, file);
        QVERIFY(!second.alertsOn());
        QVERIFY(second.soundOn());
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestAlertDecision)
#include "tst_AlertDecision.moc"
