/*
 * Tests OfflineBanner's static rules for text and colour, then its live widget behaviour. The
 * ageText rows fix the bucket edges: under 60 s, and future times, read as under a minute. After
 * that come whole minutes, then hours from 3600 s and days from 86400 s, each rounded down. The
 * contentFor rows map each OfflineReadMode and reachability to visibility, text and colour. The
 * widget tests drive the process-wide offlineReadStatus() and a ReachabilityMonitor that probes a
 * loopback server with HEAD.
 */
#include "offline/OfflineBanner.h"
#include "offline/OfflineReadStatus.h"
#include "offline/ReachabilityMonitor.h"
#include "support/FakeConnectivity.h"
#include "support/LoopbackHttpServer.h"
#include "ui/PageFrame.h"
#include "ui/PageStack.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono;

// Lets OfflineReadMode be a QTest column and a QFETCH type.
Q_DECLARE_METATYPE(talvo::OfflineReadMode)

namespace {
// A fixed reference time, so ages never depend on the real clock.
const UtcTime now = sys_days{2026y / December / 15} + 12h;

// Expected whenever the server is unreachable and the mode is not a cached read: initial, online
// and unavailable.
const QString notReachableText = QStringLiteral(
    "لا يمكن الوصول إلى خادم تالفو فارما. يمكنك قراءة البيانات المحفوظة سابقاً فقط، والكتابة متوقفة.");
} // namespace

class TestOfflineBanner : public QObject
{
    Q_OBJECT

private slots:
    void ageTexts_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<QString>("text");
        // 59 s and 3599 s pin the rounding down at each unit edge; for example, 9000 s is 2.5
        // hours and shows 2.
        QTest::newRow("just now") << qint64(0) << "منذ أقل من دقيقة";
        QTest::newRow("59 s") << qint64(59) << "منذ أقل من دقيقة";
        QTest::newRow("1 min") << qint64(60) << "منذ 1 دقيقة";
        QTest::newRow("59 min 59 s") << qint64(3599) << "منذ 59 دقيقة";
        QTest::newRow("1 h") << qint64(3600) << "منذ 1 ساعة";
        QTest::newRow("2 h 30 min") << qint64(9000) << "منذ 2 ساعة";
        QTest::newRow("23 h 59 min") << qint64(86399) << "منذ 23 ساعة";
        QTest::newRow("1 day") << qint64(86400) << "منذ 1 يوم";
        QTest::newRow("12 days") << qint64(12 * 86400 + 5) << "منذ 12 يوم";
        // A time 600 s in the future is clamped to the under-a-minute text.
        QTest::newRow("future") << qint64(-600) << "منذ أقل من دقيقة";
    }
    void ageTexts()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(QString, text);
        QCOMPARE(OfflineBanner::ageText(now - seconds(ageSeconds), now), text);
    }

    void unknownSavedTime()
    {
        // An unknown saved time gets its own fixed text instead of an age.
        QCOMPARE(OfflineBanner::ageText(std::nullopt, now), QStringLiteral("وقت غير معروف"));
    }

    void contentForEachMode_data()
    {
        QTest::addColumn<OfflineReadMode>("mode");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        // Used for both cached modes: the section label plus the 2-hour age that comes from the
        // status time now - 2h.
        const QString cachedOrders = QStringLiteral(
            "وضع القراءة دون اتصال: عرض الطلبات المحفوظة منذ 2 ساعة. الكتابة متوقفة حتى يعود الخادم.");
        // Online and initial stay hidden only while the server is reachable; unreachable turns
        // them into the warning text in #ef6c00.
        QTest::newRow("online, reachable") << OfflineReadMode::online << true << false << "" << "";
        QTest::newRow("initial, reachable") << OfflineReadMode::initial << true << false << "" << "";
        QTest::newRow("initial, not reachable") << OfflineReadMode::initial << false << true << notReachableText
                                                << "#ef6c00";
        QTest::newRow("online, not reachable") << OfflineReadMode::online << false << true << notReachableText
                                               << "#ef6c00";
        // Stale shows even when reachable, in #d84315; fresh shows its cached text rather than the
        // unreachable text.
        QTest::newRow("stale") << OfflineReadMode::cachedStale << true << true << cachedOrders << "#d84315";
        QTest::newRow("fresh") << OfflineReadMode::cachedFresh << false << true << cachedOrders << "#ef6c00";
        // Unavailable always shows in #c62828; reachability only chooses the text.
        QTest::newRow("unavailable, reachable")
            << OfflineReadMode::unavailable << true << true
            << QStringLiteral("تعذر تحميل الطلبات ولا توجد نسخة محلية محفوظة.") << "#c62828";
        QTest::newRow("unavailable, not reachable")
            << OfflineReadMode::unavailable << false << true << notReachableText << "#c62828";
    }
    void contentForEachMode()
    {
        QFETCH(OfflineReadMode, mode);
        QFETCH(bool, reachable);
        QFETCH(bool, visible);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        OfflineReadStatus status{mode, QStringLiteral("الطلبات"), now - 2h};
        const OfflineBanner::Content content = OfflineBanner::contentFor(status, reachable, now);
        QCOMPARE(content.visible, visible);
        if (visible) {
            QCOMPARE(content.text, text);
            QCOMPARE(content.background.name(), colour);
        }
    }

    void labelDefaultsToData()
    {
        // With no section label, the text falls back to a generic data wording.
        OfflineReadStatus status{OfflineReadMode::unavailable, std::nullopt, std::nullopt};
        QCOMPARE(OfflineBanner::contentFor(status, true, now).text,
                 QStringLiteral("تعذر تحميل البيانات ولا توجد نسخة محلية محفوظة."));
    }

    // The banner follows every set of the status and every change of the monitor.
    void bannerFollowsStatusAndMonitor()
    {
        LoopbackHttpServer server;
        ScriptedAnswer ok;
        // A 405 still makes the monitor reachable, as the QTRY below shows, so an error status
        // counts as reaching the server.
        ok.status = 405;
        server.route("HEAD", "*", ok);
        auto connectivity = std::make_shared<FakeConnectivity>();
        ReachabilityMonitor monitor(server.url(QStringLiteral("/api/v1")).toString(), connectivity);
        OfflineBanner banner(&monitor);
        // Until the first probe answers, the service counts as unreachable.
        QCOMPARE(banner.text(), notReachableText);
        // Polls the event loop until the first probe answers; once the server is reachable the
        // banner hides.
        QTRY_VERIFY(monitor.isReachable());
        QVERIFY(banner.isHidden());

        // The status is process-wide, so every banner follows it; tests that change it set online
        // again before they end.
        offlineReadStatus().set({OfflineReadMode::unavailable, QStringLiteral("لوحة المتابعة"), std::nullopt});
        QCOMPARE(banner.text(), QStringLiteral("تعذر تحميل لوحة المتابعة ولا توجد نسخة محلية محفوظة."));
        QCOMPARE(banner.background().name(), QStringLiteral("#c62828"));
        offlineReadStatus().set({OfflineReadMode::online, QStringLiteral("لوحة المتابعة"), std::nullopt});
        QVERIFY(banner.isHidden());
    }

    // A page opened over the window (an order, a statement) leaves the banner in view while it shows, and takes the
    // whole window while it does not: a user reading saved data is told so on every page.
    void pagesStayBelowTheBanner()
    {
        // Starts from online so a status left by another test cannot show the banner.
        offlineReadStatus().set({OfflineReadMode::online, std::nullopt, std::nullopt});
        LoopbackHttpServer server;
        ScriptedAnswer reachable;
        reachable.status = 405;
        server.route("HEAD", "*", reachable);
        ReachabilityMonitor monitor(server.url(QStringLiteral("/api/v1")).toString(),
                                    std::make_shared<FakeConnectivity>());
        QTRY_VERIFY(monitor.isReachable());
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* banner = new OfflineBanner(&monitor, Clock::system(), &window);
        auto* content = new QWidget;
        layout->addWidget(banner);
        // Stretch 1 gives the content every pixel the banner does not take.
        layout->addWidget(content, 1);
        window.resize(1440, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(banner->isHidden());
        auto* page = new ui::PageFrame(QStringLiteral("تجهيز الطلب"));
        ui::PageStack::push(content, page);
        // A pushed page lies over the whole window, not just the content widget, while the banner
        // is hidden.
        QCOMPARE(page->geometry(), window.rect());

        offlineReadStatus().set({OfflineReadMode::cachedStale, QStringLiteral("الطلب"), now - 2h});
        QVERIFY(banner->isVisible());
        // Layout settles on the event loop, so this is retried. QRect::bottom is inclusive, so top
        // == bottom + 1 means no gap and no overlap.
        QTRY_VERIFY(banner->height() > 0 && page->geometry().top() == banner->geometry().bottom() + 1);
        QCOMPARE(page->geometry().bottom(), window.rect().bottom());

        auto* second = new ui::PageFrame(QStringLiteral("سجل الحركات"));
        ui::PageStack::push(content, second);
        // A page pushed while the banner shows gets the same slot below it.
        QCOMPARE(second->geometry(), page->geometry());

        offlineReadStatus().set({OfflineReadMode::online, std::nullopt, std::nullopt});
        // Going online hides the banner, and every stacked page grows back to the full window.
        QTRY_COMPARE(second->geometry(), window.rect());
        QCOMPARE(page->geometry(), window.rect());
        ui::PageStack::closeAll(content);
        delete banner;
    }

    void textPastThreeLinesEndsWithAnEllipsis()
    {
        // Repeated four times so the text far exceeds three lines at 420 px.
        const QString section = QStringLiteral("حركات المخزون لكل المواد في كل المستودعات والفروع التابعة للمذخر ").repeated(4);
        offlineReadStatus().set({OfflineReadMode::cachedStale, section, now - 2h});
        // No monitor; the stale mode shows whatever the reachability.
        OfflineBanner banner(nullptr);
        banner.setLayoutDirection(Qt::RightToLeft);
        banner.resize(420, 120);
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        auto* label = banner.findChild<QLabel*>(QStringLiteral("offlineBannerText"));
        QTRY_VERIFY(label->text().endsWith(QChar(0x2026)));
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        // Exactly maxLines lines, each within the label's content width.
        QCOMPARE(lines.size(), OfflineBanner::maxLines);
        for (const QString& line : lines) {
            QVERIFY(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width());
        }
        // Only the display is cut; a wider window shows the text whole again.
        QVERIFY(banner.text().contains(section));
        banner.resize(4000, 120);
        QTRY_VERIFY(!label->text().contains(QChar(0x2026)));
        // Puts the shared status back to online for later tests.
        offlineReadStatus().set({OfflineReadMode::online, std::nullopt, std::nullopt});
    }

    // The root destroys the monitor before the banner; a status set in between must not reach the monitor.
    void bannerOutlivesItsMonitor()
    {
        LoopbackHttpServer server;
        server.route("HEAD", "*", ScriptedAnswer::json(200, {}));
        auto monitor = std::make_unique<ReachabilityMonitor>(server.url(QStringLiteral("/api/v1")).toString(),
                                                             std::make_shared<FakeConnectivity>());
        OfflineBanner banner(monitor.get());
        QTRY_VERIFY(monitor->isReachable());
        QVERIFY(banner.isHidden());
        // The monitor goes first; the following set must update the banner without touching the
        // destroyed monitor.
        monitor.reset();
        offlineReadStatus().set({OfflineReadMode::online, QStringLiteral("لوحة المتابعة"), std::nullopt});
        // Without a monitor the server counts as unreachable, so online mode still shows the
        // warning.
        QCOMPARE(banner.text(), notReachableText);
    }
};

// Needs a QApplication because the tests build widgets.
QTEST_MAIN(TestOfflineBanner)
#include "tst_OfflineBanner.moc"
