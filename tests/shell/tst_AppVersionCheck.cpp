/*
 * Tests the version query sent to a loopback HTTP server and the update dialog built from its
 * answer. Query tests route a scripted answer for the version path, run AppVersionCheck::run
 * through runTask on a PlatformService aimed at that server, and then inspect either the recorded
 * request or the optional AppVersionInfo it gives. Dialog tests pass that info, or one filled in
 * by hand, to UpdatePrompt::present over a shown window. They then check modality, the barrier,
 * the buttons, the ways it can be dismissed, and what "update now" hands to the recording
 * launcher. init builds a fresh server, service and window before every test, and cleanup destroys
 * them again.
 */
#include "platform/UrlLauncher.h"
#include "service/PlatformService.h"
#include "shell/AppVersionCheck.h"
#include "shell/UpdatePrompt.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono_literals;

namespace {

// Path only: the check appends its query, and queryIsExactAndCarriesNoToken compares the full
// target built from this path.
const QByteArray versionPath = "/api/v1/mobile/app-version";

// Opens nothing. It records each URL and reports success, so tests can count what the dialog asked
// to open.
class RecordingUrlLauncher : public UrlLauncher
{
public:
    bool openExternal(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// Passed to the service as its token source; yielding none is why the request carries no
// Authorization header.
QCoro::Task<std::optional<QString>> noToken()
{
    co_return std::nullopt;
}

} // namespace

// The version query and the dialog made of its answer.
class TestAppVersionCheck : public QObject
{
    Q_OBJECT

private:
    // Runs the check as version 2.4.0, build 24. A failed task becomes an empty AppVersionInfo
    // rather than nullopt, so a test expecting nothing fails on it instead of passing.
    std::optional<AppVersionInfo> check(const ScriptedAnswer& answer)
    {
        m_server->route("GET", versionPath, answer);
        const auto outcome = runTask(AppVersionCheck::run(*m_platform, QStringLiteral("2.4.0"), QStringLiteral("24")));
        if (!outcome.ok()) {
            qWarning("the version check failed instead of giving nothing");
            return AppVersionInfo{};
        }
        return *outcome.value;
    }

    // Replaced in every init, so routes and recorded requests never carry over between tests.
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<PlatformService> m_platform;
    // Outlives the tests; init clears what earlier tests recorded.
    RecordingUrlLauncher m_launcher;
    // Parent of each dialog and of the forced barrier; it is shown so that presented dialogs can
    // become visible.
    std::unique_ptr<QWidget> m_window;

private slots:
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        m_platform = std::make_unique<PlatformService>(m_server->url(QStringLiteral("/api/v1")).toString(), noToken);
        m_launcher.opened.clear();
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_window->show();
    }
    void cleanup()
    {
        // Destroyed in the reverse order of init.
        m_window.reset();
        m_platform.reset();
        m_server.reset();
    }

    void queryIsExactAndCarriesNoToken()
    {
        m_server->route("GET", versionPath, ScriptedAnswer::json(200, R"({"configured":false})"));
        const auto outcome =
            runTask(AppVersionCheck::run(*m_platform, QStringLiteral("2.4.0 beta"), QStringLiteral("24")));
        QVERIFY(outcome.ok());
        QCOMPARE(m_server->requestCount(), 1);
        const RecordedRequest& request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        // The space in "2.4.0 beta" arrives as '+'. The parameters arrive in this order: app_key,
        // platform, current_version, current_build.
        QCOMPARE(request.target,
                 versionPath + "?app_key=warehouse&platform=android&current_version=2.4.0+beta&current_build=24");
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // No token, no Content-Type and no body: a bare GET.
        QVERIFY(request.header("Authorization").isEmpty());
        QVERIFY(request.header("Content-Type").isEmpty());
        QVERIFY(request.body.isEmpty());
    }

    // Each row gives the JSON body, whether a dialog appears, whether it is forced, and the text
    // shown under its title.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("text");
        // Shown in place of release_notes when the answer has none.
        const QString defaultNotes = QStringLiteral("يتضمن التحديث تحسينات واستقراراً أفضل.");
        QTest::newRow("configured false")
            << QByteArray(R"({"configured":false,"update_available":true,"force_update":true})") << false << false
            << QString();
        QTest::newRow("configured absent")
            << QByteArray(R"({"update_available":true,"force_update":true,"minimum_version_ok":false})") << false
            << false << QString();
        // Only JSON true counts as configured; the string "true" gives no dialog, just like an
        // absent or false flag.
        QTest::newRow("configured as text")
            << QByteArray(R"({"configured":"true","update_available":true})") << false << false << QString();
        QTest::newRow("nothing new")
            << QByteArray(
                   R"({"configured":true,"update_available":false,"force_update":false,"minimum_version_ok":true})")
            << false << false << QString();
        // minimum_version_ok false alone forces the dialog, even with both update_available and
        // force_update false.
        QTest::newRow("below the minimum")
            << QByteArray(
                   R"({"configured":true,"update_available":false,"force_update":false,"minimum_version_ok":false})")
            << true << true << defaultNotes;
        // The text is the version line, a newline, then the notes.
        QTest::newRow("force_update")
            << QByteArray(
                   R"({"configured":true,"force_update":true,"latest_version":"3.0.0","release_notes":"إصلاحات"})")
            << true << true << QStringLiteral("الإصدار 3.0.0\nإصلاحات");
        QTest::newRow("optional, minimum absent")
            << QByteArray(
                   R"({"configured":true,"update_available":true,"force_update":false,"latest_version":"2.5.0"})")
            << true << false << QStringLiteral("الإصدار 2.5.0\n") + defaultNotes;
        // An empty latest_version drops the version line and leaves only the notes.
        QTest::newRow("optional, notes only")
            << QByteArray(R"({"configured":true,"update_available":true,"latest_version":"","release_notes":"أسرع"})")
            << true << false << QStringLiteral("أسرع");
        // The string "false" is not the boolean false, so the dialog stays optional.
        QTest::newRow("minimum_version_ok as text")
            << QByteArray(R"({"configured":true,"update_available":true,"minimum_version_ok":"false"})") << true
            << false << defaultNotes;
    }
    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, dialog);
        QFETCH(bool, forced);
        QFETCH(QString, text);
        const std::optional<AppVersionInfo> info = check(ScriptedAnswer::json(200, body));
        // A row without a dialog passes whether check gives nothing or present returns nullptr for
        // the info it got.
        UpdatePrompt* prompt = info ? UpdatePrompt::present(m_window.get(), *info, &m_launcher) : nullptr;
        QCOMPARE(prompt != nullptr, dialog);
        if (!prompt) {
            return;
        }
        // Polled, so a dialog that becomes visible later on the event loop still passes.
        QTRY_VERIFY(prompt->isVisible());
        // Optional: an ordinary modal dialog. Forced: the program is kept out of reach by a barrier instead.
        QCOMPARE(prompt->isModal(), !forced);
        // The barrier is a child of the window named updateBarrier; it exists only while a forced
        // dialog is shown.
        QCOMPARE(m_window->findChild<QWidget*>(QStringLiteral("updateBarrier")) != nullptr, forced);
        QCOMPARE(prompt->isForced(), forced);
        const QString title = forced ? QStringLiteral("تحديث إلزامي") : QStringLiteral("يتوفر تحديث جديد");
        QCOMPARE(prompt->windowTitle(), title);
        QCOMPARE(prompt->findChild<QLabel*>(QStringLiteral("updateTitle"))->text(), title);
        QCOMPARE(prompt->findChild<QLabel*>(QStringLiteral("updateText"))->text(), text);
        QCOMPARE(prompt->findChild<QPushButton*>(QStringLiteral("updateNowButton"))->text(),
                 QStringLiteral("تحديث الآن"));
        auto* later = prompt->findChild<QPushButton*>(QStringLiteral("updateLaterButton"));
        // A forced dialog offers no way to put the update off.
        QCOMPARE(later != nullptr, !forced);
        if (later) {
            QCOMPARE(later->text(), QStringLiteral("لاحقاً"));
        }
        delete prompt;
    }

    void failuresGiveNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // A 500 gives nothing, even with a body that would otherwise force an update.
        QTest::newRow("500") << 500 << QByteArray(R"({"configured":true,"force_update":true})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>proxy</html>");
        QTest::newRow("no answer") << -1 << QByteArray();
    }
    void failuresGiveNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // A status of -1 stands for the server closing the connection without any answer.
        const auto info = check(status < 0 ? ScriptedAnswer::closeWithoutAnswer() : ScriptedAnswer::json(status, body));
        QVERIFY(!info);
    }

    void aServiceThatNeverAnswersGivesNothingOnceTheLimitHasPassed()
    {
        // Pins the production limit; the fourth argument below replaces it with 300 ms so this
        // test stays short.
        QCOMPARE(PlatformService::appVersionTimeout, 8000ms);
        // The program waits 8 s; the same path with a short limit.
        m_server->route("GET", versionPath, ScriptedAnswer::neverAnswer());
        const auto outcome =
            runTask(AppVersionCheck::run(*m_platform, QStringLiteral("2.4.0"), QStringLiteral("24"), 300ms));
        // Running out of time is not a task failure: the task succeeds and its value is empty.
        QVERIFY(outcome.ok());
        QVERIFY(!*outcome.value);
        // One request only, with no second try within the limit.
        QCOMPARE(m_server->requestCount(), 1);
    }

    void dismissal_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("optional") << false;
        QTest::newRow("forced") << true;
    }
    void dismissal()
    {
        QFETCH(bool, forced);
        // No updateUrl is set, so any URL recorded by the end would come from a dismissal path.
        AppVersionInfo info;
        info.updateAvailable = true;
        info.forced = forced;
        QPointer<UpdatePrompt> prompt = UpdatePrompt::present(m_window.get(), info, &m_launcher);
        QTRY_VERIFY(prompt && prompt->isVisible());
        // Escape rejects the dialog on the spot, or is refused on the spot.
        QTest::keyClick(prompt, Qt::Key_Escape);
        // Evaluated at once, with no polling: an optional dialog is already hidden or gone, while
        // a forced one is still visible.
        QCOMPARE(prompt && prompt->isVisible(), forced);
        if (forced) {
            prompt->close();
            // close(), reject() and Escape are each refused while forced, and there is no close
            // button in the title bar.
            QVERIFY(prompt->isVisible());
            prompt->reject();
            QVERIFY(prompt->isVisible());
            QVERIFY(!(prompt->windowFlags() & Qt::WindowCloseButtonHint));
            delete prompt.data();
        } else {
            // The QPointer turns null only on destruction, so closing an optional dialog also
            // deletes it.
            QTRY_VERIFY(!prompt); // closed and gone
            prompt = UpdatePrompt::present(m_window.get(), info, &m_launcher);
            QTRY_VERIFY(prompt->isVisible());
            QTest::mouseClick(prompt->findChild<QPushButton*>(QStringLiteral("updateLaterButton")), Qt::LeftButton);
            QTRY_VERIFY(!prompt);
        }
        QVERIFY(m_launcher.opened.isEmpty());
    }

    void forcedPromptBlocksTheProgramButNotClosingIt()
    {
        auto* button = new QPushButton(QStringLiteral("الطلبات"), m_window.get());
        button->setGeometry(20, 20, 160, 40);
        button->show();
        AppVersionInfo info;
        info.forced = true;
        QPointer<UpdatePrompt> prompt = UpdatePrompt::present(m_window.get(), info, &m_launcher);
        QTRY_VERIFY(prompt && prompt->isVisible());
        // A window under a modal one refuses the close asked from its title bar; nothing may be modal here.
        QCOMPARE(QGuiApplication::modalWindow(), nullptr);
        // The program stays out of reach: the barrier lies over everything in the window.
        QWidget* hit = m_window->childAt(button->geometry().center());
        QVERIFY(hit);
        QCOMPARE(hit->objectName(), QStringLiteral("updateBarrier"));

        // Only the window's own children stay: nothing of the program keeps it running once the window closed.
        QVERIFY(m_window->close());
        QVERIFY(!m_window->isVisible());
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Any visible top-level widget left, such as the dialog, must have the closed window
            // as its parent.
            QVERIFY(!top->isVisible() || top->parentWidget() == m_window.get());
        }
    }

    void updateNowOpensTheAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://example.com/talvo/warehouse.msi") << true;
        QTest::newRow("empty") << QString() << false;
        // A malformed address opens nothing, just like an empty one.
        QTest::newRow("not an address") << QStringLiteral("http://exa mple.com/%zz") << false;
    }
    void updateNowOpensTheAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        // Both modes go through the same button; the launcher is cleared for each.
        for (const bool forced : {false, true}) {
            m_launcher.opened.clear();
            AppVersionInfo info;
            info.updateAvailable = true;
            info.forced = forced;
            info.updateUrl = address;
            QPointer<UpdatePrompt> prompt = UpdatePrompt::present(m_window.get(), info, &m_launcher);
            QTRY_VERIFY(prompt->isVisible());
            QTest::mouseClick(prompt->findChild<QPushButton*>(QStringLiteral("updateNowButton")), Qt::LeftButton);
            QCOMPARE(m_launcher.opened.size(), opened ? 1 : 0);
            if (opened) {
                QCOMPARE(m_launcher.opened.first(), QUrl(address));
            }
            // Opening the address, or failing to, leaves the dialog shown.
            QVERIFY(prompt && prompt->isVisible()); // the dialog stays
            delete prompt.data();
        }
    }
};

// Widget tests need a QApplication; QTEST_MAIN creates one when the test is built with Qt Widgets.
QTEST_MAIN(TestAppVersionCheck)
#include "tst_AppVersionCheck.moc"
