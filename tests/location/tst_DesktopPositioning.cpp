/*
 * Tests how PositioningGeolocation turns a Qt Positioning source's answers into permission states,
 * service state and position fixes, and which answer it keeps in an INI file between runs.
 * ScriptedSource plays the platform source: make's factory creates it with a set of methods and a
 * Reaction, and each requestUpdate answers through a single-shot timer or not at all. The
 * data-driven permission test stores the remembered answer first, then checks checkPermission,
 * isLocationServiceEnabled and the stored answer, in that order. The other tests steer the source
 * by hand with answer() and setReaction() between calls, and init clears the stored answer so no
 * test inherits another's.
 */
#include "PositioningGeolocation.h"
#include "support/TaskOutcome.h"

#include <QGeoPositionInfoSource>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(talvo::LocationPermission)

namespace {

// How the scripted source answers: silence never answers, timeout answers when the request's own
// timeout is over, and every other reaction answers after the scripted delay.
enum class Reaction { position, refusal, timeout, closed, silence };

// The system's location service as Qt Positioning shows it: which methods it offers, and how it answers a
// request (and after how long).
class ScriptedSource : public QGeoPositionInfoSource
{
public:
    // Created without a parent; the methods stay fixed, while setReaction can later change the
    // reaction and the delay.
    ScriptedSource(PositioningMethods methods, Reaction reaction, int delayMs)
        : QGeoPositionInfoSource(nullptr), m_methods(methods), m_reaction(reaction), m_delayMs(delayMs)
    {
    }

    // Counts only requests that get past the one-at-a-time check, silent ones included, because
    // the increment comes before the silence test.
    int requests = 0;
    // Set by every answer(), whether it came from a timer or from the test, and cleared again by
    // setReaction.
    bool answered = false;
    // Like GeoClue: a request that comes while another is open is ignored.
    bool oneRequestAtATime = false;

    // An empty last-known position, so a fix can only come from a fresh requestUpdate.
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return m_methods; }
    int minimumUpdateInterval() const override { return 100; }
    Error error() const override { return m_error; }
    // Continuous updates do nothing here; only requestUpdate leads to an answer.
    void startUpdates() override {}
    void stopUpdates() override {}
    void requestUpdate(int timeout) override
    {
        // Dropped without being counted, so the caller can only get the answer of the request
        // already open.
        if (oneRequestAtATime && m_open) {
            return;
        }
        ++requests;
        // A silent request is counted but never marked open, so it never blocks a later request
        // under oneRequestAtATime.
        if (m_reaction == Reaction::silence) {
            return;
        }
        m_open = true;
        // A time-out comes when the request's own limit is over, like the platform's.
        const int delay = m_reaction == Reaction::timeout ? timeout : m_delayMs;
        // The reaction is captured when the request is made, so a later setReaction does not
        // change an answer already scheduled; the source is the timer's context, so destroying the
        // source drops the pending answer.
        QTimer::singleShot(delay, this, [this, reaction = m_reaction] { answer(reaction); });
    }

    // Answers the open request now.
    void answer(Reaction reaction)
    {
        // Cleared before any signal goes out, so a slot that asks again while handling the answer
        // is not dropped as overlapping.
        m_open = false;
        answered = true;
        switch (reaction) {
        case Reaction::position: {
            // These coordinates and the 12 m accuracy are the values the position tests compare
            // against.
            QGeoPositionInfo info(QGeoCoordinate(33.3152, 44.4219), QDateTime::currentDateTimeUtc());
            info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 12.0);
            emit positionUpdated(info);
            break;
        }
        case Reaction::refusal:
            // The error is stored before the signal, so a slot that calls error() already sees
            // AccessError.
            m_error = AccessError;
            emit errorOccurred(AccessError);
            break;
        case Reaction::timeout:
            m_error = UpdateTimeoutError;
            emit errorOccurred(UpdateTimeoutError);
            break;
        case Reaction::closed:
            m_error = ClosedError;
            emit errorOccurred(ClosedError);
            break;
        // Answering with silence emits nothing, but it still closes the open request and sets
        // answered.
        case Reaction::silence:
            break;
        }
    }

    // Only later requests use the new reaction and delay; a timer already running keeps the
    // reaction it captured.
    void setReaction(Reaction reaction, int delayMs)
    {
        m_reaction = reaction;
        m_delayMs = delayMs;
        answered = false;
    }

private:
    PositioningMethods m_methods;
    Reaction m_reaction;
    int m_delayMs;
    Error m_error = NoError;
    bool m_open = false;
};

// Passed unchanged to every geolocation that make creates.
const PositioningGeolocation::Limits limits{400ms, 150ms, 800ms};

} // namespace

// How a desktop's location service maps to the permission states the gate knows.
class TestDesktopPositioning : public QObject
{
    Q_OBJECT

private:
    // The INI file lives in the temporary directory and is shared by every test in the run; a
    // second PositioningGeolocation can open it to see what the first one stored.
    QString answerFile() const { return m_dir.filePath(QStringLiteral("answers.ini")); }

    // An empty answer removes the key rather than storing an empty string, so "nothing remembered"
    // means that no key exists.
    void remember(const QString& answer)
    {
        QSettings settings(answerFile(), QSettings::IniFormat);
        if (answer.isEmpty()) {
            settings.remove(QStringLiteral("geolocation/system_answer"));
        } else {
            settings.setValue(QStringLiteral("geolocation/system_answer"), answer);
        }
    }

    QString remembered() const
    {
        // A fresh QSettings on each call reads the file as it stands now; a missing key gives an
        // empty string.
        return QSettings(answerFile(), QSettings::IniFormat).value(QStringLiteral("geolocation/system_answer")).toString();
    }

    // The source the geolocation made, or nullptr when it was told there is none.
    std::unique_ptr<PositioningGeolocation> make(int facility, Reaction reaction, int delayMs, ScriptedSource** made)
    {
        *made = nullptr;
        // noFacility makes no source at all and leaves *made null; switchedOff makes a source that
        // offers no positioning methods; available makes one that offers all of them.
        auto factory = [facility, reaction, delayMs, made]() -> QGeoPositionInfoSource* {
            if (facility == noFacility) {
                return nullptr;
            }
            auto* source = new ScriptedSource(facility == switchedOff ? QGeoPositionInfoSource::NoPositioningMethods
                                                                      : QGeoPositionInfoSource::AllPositioningMethods,
                                              reaction, delayMs);
            *made = source;
            return source;
        };
        return std::make_unique<PositioningGeolocation>([] { return false; }, factory, answerFile(), limits);
    }

    // The facility kinds are plain ints so they fit into QTest data columns.
    static constexpr int noFacility = 0;
    static constexpr int switchedOff = 1;
    static constexpr int available = 2;

    QTemporaryDir m_dir;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Starts every test with no remembered answer.
        remember(QString());
    }

    void permission_data()
    {
        QTest::addColumn<int>("facility");
        QTest::addColumn<int>("reaction");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("before");
        QTest::addColumn<talvo::LocationPermission>("permission");
        QTest::addColumn<bool>("servicesOn");
        QTest::addColumn<QString>("after");
        using P = LocationPermission;
        const int position = int(Reaction::position);
        const int refusal = int(Reaction::refusal);
        const QString granted = QStringLiteral("granted");
        const QString refused = QStringLiteral("refused");
        // Each row gives: the facility, the reaction and its delay, the remembered answer before
        // the run, then the expected permission, the expected service state and the remembered
        // answer after. For example, "source closed" keeps "granted" but reports deniedForever,
        // and "slow first fix" turns a time-out into whileInUse and stores "granted".
        QTest::newRow("no location service at all") << noFacility << position << 0 << QString() << P::deniedForever
                                                    << false << QString();
        QTest::newRow("location switched off, granted before")
            << switchedOff << position << 0 << granted << P::deniedForever << false << granted;
        QTest::newRow("a position: granted") << available << position << 20 << QString() << P::whileInUse << true
                                             << granted;
        QTest::newRow("refused") << available << refusal << 20 << QString() << P::deniedForever << true << refused;
        QTest::newRow("withdrawn after a grant") << available << refusal << 0 << granted << P::deniedForever << true
                                                 << refused;
        QTest::newRow("given back after a refusal") << available << position << 50 << refused << P::whileInUse
                                                    << true << granted;
        QTest::newRow("slow first fix on a new computer: not refused")
            << available << int(Reaction::timeout) << 0 << QString() << P::whileInUse << true << granted;
        QTest::newRow("source closed") << available << int(Reaction::closed) << 20 << granted << P::deniedForever
                                       << true << granted;
        QTest::newRow("no word, nothing remembered") << available << int(Reaction::silence) << 0 << QString()
                                                     << P::denied << true << QString();
        QTest::newRow("no word, refused before") << available << int(Reaction::silence) << 0 << refused
                                                 << P::deniedForever << true << refused;
    }
    void permission()
    {
        QFETCH(int, facility);
        QFETCH(int, reaction);
        QFETCH(int, delayMs);
        QFETCH(QString, before);
        QFETCH(talvo::LocationPermission, permission);
        QFETCH(bool, servicesOn);
        QFETCH(QString, after);
        // The answer is stored before the geolocation exists, so the geolocation finds it on the
        // file it is given.
        remember(before);
        ScriptedSource* source = nullptr;
        auto geolocation = make(facility, Reaction(reaction), delayMs, &source);
        // The permission check runs before the service-state query, so the rows describe what the
        // first request's answer leaves behind.
        QCOMPARE(runTask(geolocation->checkPermission()).value.value(), permission);
        QCOMPARE(runTask(geolocation->isLocationServiceEnabled()).value.value(), servicesOn);
        QCOMPARE(remembered(), after);
    }

    // A remembered grant stands in for an answer that is slow to come, and the answer, once it comes, decides
    // the next check: a grant withdrawn in the settings closes the gate then.
    void rememberedGrantOnlyBridgesASlowAnswer()
    {
        remember(QStringLiteral("granted"));
        ScriptedSource* source = nullptr;
        auto geolocation = make(available, Reaction::silence, 0, &source);
        // The source stays silent, so the remembered grant supplies this whileInUse while the
        // request stays unanswered.
        QCOMPARE(runTask(geolocation->checkPermission()).value.value(), LocationPermission::whileInUse);
        QCOMPARE(source->requests, 1);
        // The refusal comes after the check gave up waiting.
        source->answer(Reaction::refusal);
        QCOMPARE(remembered(), QStringLiteral("refused"));
        QCOMPARE(geolocation->rememberedRefusal(), std::optional<bool>(true));
        // A 20 ms refusal, so the second check waits for a real answer instead of leaning on what
        // it remembers.
        source->setReaction(Reaction::refusal, 20);
        QCOMPARE(runTask(geolocation->checkPermission()).value.value(), LocationPermission::deniedForever);
        QCOMPARE(source->requests, 2);
        // The next run starts from the same memory.
        QCOMPARE(PositioningGeolocation({}, {}, answerFile()).rememberedRefusal(), std::optional<bool>(true));
    }

    void request_data()
    {
        QTest::addColumn<int>("reaction");
        QTest::addColumn<talvo::LocationPermission>("permission");
        QTest::newRow("granted") << int(Reaction::position) << LocationPermission::whileInUse;
        QTest::newRow("refused") << int(Reaction::refusal) << LocationPermission::deniedForever;
        // The guard tells the user that nothing came back.
        QTest::newRow("no answer") << int(Reaction::silence) << LocationPermission::denied;
    }
    void request()
    {
        QFETCH(int, reaction);
        QFETCH(talvo::LocationPermission, permission);
        ScriptedSource* source = nullptr;
        auto geolocation = make(available, Reaction(reaction), 20, &source);
        QCOMPARE(runTask(geolocation->requestPermission()).value.value(), permission);
    }

    // GeoClue ignores a request while another is open: the capture's position request must not end with the
    // time-out of the permission check's request, which a remembered grant let through before it was answered.
    void positionOutlastsTheTimeOutOfAnEarlierRequest()
    {
        remember(QStringLiteral("granted"));
        ScriptedSource* source = nullptr;
        // With Reaction::timeout the delay is not used: each request errors only when its own
        // limit is over.
        auto geolocation = make(available, Reaction::timeout, 0, &source);
        // Runs before oneRequestAtATime is switched on, so this query is never dropped as
        // overlapping.
        QVERIFY(runTask(geolocation->isLocationServiceEnabled()).value.value());
        source->oneRequestAtATime = true;
        // Answered from the remembered grant while the check's own request is still open under the
        // one-at-a-time rule.
        QCOMPARE(runTask(geolocation->checkPermission()).value.value(), LocationPermission::whileInUse);
        // Only later requests answer with a position; the open request keeps its captured
        // time-out.
        source->setReaction(Reaction::position, 20);
        const std::optional<PositionFix> fix = runTask(geolocation->currentPosition(3000ms)).value.value();
        QVERIFY(fix);
        QCOMPARE(fix->accuracyMeters, 12.0);
        // The test expects two requests in all to reach the source, with the position coming from
        // the second.
        QCOMPARE(source->requests, 2);
    }

    void positionIsTakenFromTheService()
    {
        ScriptedSource* source = nullptr;
        auto geolocation = make(available, Reaction::position, 20, &source);
        // The 20 ms scripted position arrives well within the 500 ms limit.
        const std::optional<PositionFix> fix = runTask(geolocation->currentPosition(500ms)).value.value();
        QVERIFY(fix);
        QCOMPARE(fix->latitude, 33.3152);
        QCOMPARE(fix->accuracyMeters, 12.0);
        QVERIFY(!fix->simulated);
        // With Reaction::timeout the next request fails only when its own 300 ms limit runs out,
        // and the test expects no fix.
        source->setReaction(Reaction::timeout, 0);
        QVERIFY(!runTask(geolocation->currentPosition(300ms)).value.value());
    }
};

QTEST_GUILESS_MAIN(TestDesktopPositioning)
#include "tst_DesktopPositioning.moc"
