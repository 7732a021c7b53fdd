#include "PositioningGeolocation.h"

#include "core/SignalWait.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace talvo {

namespace {

// Waits for whichever the source says first: a position, or a failure (a time-out included).
class UpdateWaiter : public QObject
{
    Q_OBJECT

public:
    explicit UpdateWaiter(QGeoPositionInfoSource* source)
    {
        connect(source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
            position = info;
            emit done();
        });
        connect(source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error e) {
            error = e;
            emit done();
        });
    }

    std::optional<QGeoPositionInfo> position;
    QGeoPositionInfoSource::Error error = QGeoPositionInfoSource::NoError;

signals:
    void done();
};

} // namespace

namespace {

// The system's last answer, kept between runs: without it every start would wait the whole check for a service
// that is slow to answer, before letting through a user whom the system let through long ago.
const QString answerKey = QStringLiteral("geolocation/system_answer");
const QString grantedAnswer = QStringLiteral("granted");
const QString refusedAnswer = QStringLiteral("refused");

std::unique_ptr<QSettings> answerSettings(const QString& file)
{
    if (file.isEmpty()) {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Talvo"),
                                           QStringLiteral("talvo_pharma_warehouse"));
    }
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

} // namespace

PositioningGeolocation::PositioningGeolocation(std::function<bool()> openSettings, SourceFactory makeSource,
                                               QString answerFile, Limits limits)
    : m_openSettings(std::move(openSettings))
    , m_makeSource(std::move(makeSource))
    , m_answerFile(std::move(answerFile))
    , m_limits(limits)
{
    const QString answer = answerSettings(m_answerFile)->value(answerKey).toString();
    if (answer == grantedAnswer || answer == refusedAnswer) {
        m_refused = answer == refusedAnswer;
    }
}

PositioningGeolocation::~PositioningGeolocation()
{
    delete m_source.data();
}

void PositioningGeolocation::rememberAnswer(bool refused)
{
    if (m_refused != refused) {
        m_refused = refused;
        answerSettings(m_answerFile)->setValue(answerKey, refused ? refusedAnswer : grantedAnswer);
    }
}

QGeoPositionInfoSource* PositioningGeolocation::source()
{
    if (!m_sourceLooked) {
        m_sourceLooked = true;
        m_source = m_makeSource ? m_makeSource() : QGeoPositionInfoSource::createDefaultSource(nullptr);
        if (m_source) {
            m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::SatellitePositioningMethods);
            // Every answer to a request counts, also one that comes after its waiter gave up.
            QObject::connect(m_source, &QGeoPositionInfoSource::positionUpdated, m_source,
                             [this](const QGeoPositionInfo& info) { hear(info, QGeoPositionInfoSource::NoError); });
            QObject::connect(m_source, &QGeoPositionInfoSource::errorOccurred, m_source,
                             [this](QGeoPositionInfoSource::Error error) { hear(std::nullopt, error); });
        }
    }
    return m_source;
}

bool PositioningGeolocation::hasFacility()
{
    // The source reports no method at all while the system's location service is switched off or the program
    // may not use it (or, on Linux, while there is no GeoClue to ask).
    QGeoPositionInfoSource* positions = source();
    return positions && positions->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

void PositioningGeolocation::hear(const std::optional<QGeoPositionInfo>& position,
                                  QGeoPositionInfoSource::Error error)
{
    // Only an answer to our request: a source may also report errors of its own while merely being looked at.
    if (!m_requestOpen) {
        return;
    }
    if (position && position->isValid()) {
        m_requestOpen = false;
        rememberAnswer(false);
    } else if (error == QGeoPositionInfoSource::AccessError) {
        m_requestOpen = false;
        rememberAnswer(true);
    } else if (error == QGeoPositionInfoSource::UpdateTimeoutError) {
        m_requestOpen = false;
        rememberAnswer(false);
    } else if (error != QGeoPositionInfoSource::NoError) {
        m_requestOpen = false;
    }
}

QCoro::Task<PositioningGeolocation::Asked> PositioningGeolocation::ask(std::chrono::milliseconds limit,
                                                                        std::chrono::milliseconds wait)
{
    QGeoPositionInfoSource* positions = source();
    if (!positions) {
        co_return Asked{Answer::unavailable, std::nullopt};
    }
    auto waiter = std::make_unique<UpdateWaiter>(positions);
    m_requestOpen = true;
    positions->requestUpdate(int(limit.count()));
    const auto signalled = co_await nextSignal(waiter.get(), &UpdateWaiter::done, wait);
    Asked asked;
    asked.position = waiter->position;
    const QGeoPositionInfoSource::Error error = waiter->error;
    waiter.release()->deleteLater();
    if (!signalled) {
        asked.answer = Answer::silent;
    } else if (asked.position && asked.position->isValid()) {
        asked.answer = Answer::position;
    } else if (error == QGeoPositionInfoSource::AccessError) {
        asked.answer = Answer::refused;
    } else if (error == QGeoPositionInfoSource::UpdateTimeoutError) {
        asked.answer = Answer::accepted;
    } else if (error == QGeoPositionInfoSource::ClosedError || error == QGeoPositionInfoSource::UnknownSourceError) {
        asked.answer = Answer::unavailable;
    } else {
        asked.answer = Answer::silent;
    }
    co_return asked;
}

QCoro::Task<LocationPermission> PositioningGeolocation::askPermission(std::chrono::milliseconds limit,
                                                                      std::chrono::milliseconds wait)
{
    if (!hasFacility()) {
        co_return LocationPermission::deniedForever;
    }
    const Asked asked = co_await ask(limit, wait);
    switch (asked.answer) {
    case Answer::position:
    case Answer::accepted:
        co_return LocationPermission::whileInUse;
    case Answer::refused:
    case Answer::unavailable:
        co_return LocationPermission::deniedForever;
    case Answer::silent:
        break;
    }
    if (!m_refused) {
        co_return LocationPermission::denied;
    }
    co_return *m_refused ? LocationPermission::deniedForever : LocationPermission::whileInUse;
}

QCoro::Task<bool> PositioningGeolocation::isLocationServiceEnabled()
{
    co_return hasFacility();
}

QCoro::Task<LocationPermission> PositioningGeolocation::checkPermission()
{
    // A remembered grant stands in for an answer that is slow to come; with nothing remembered, or a refusal, the
    // service gets its whole time (its own time-out is an answer too). The extra second only guards against a
    // source that never answers.
    const bool bridged = m_refused && !*m_refused;
    co_return co_await askPermission(m_limits.check, bridged ? m_limits.bridge : m_limits.check + std::chrono::seconds(1));
}

QCoro::Task<LocationPermission> PositioningGeolocation::requestPermission()
{
    // Using the service is what makes the system ask the user.
    co_return co_await askPermission(m_limits.request, m_limits.request + std::chrono::seconds(1));
}

QCoro::Task<bool> PositioningGeolocation::isApproximateOnly()
{
    QGeoPositionInfoSource* positions = source();
    if (!positions) {
        co_return false;
    }
    // A service that has no satellite positioning at all can only give a network estimate.
    const auto methods = positions->supportedPositioningMethods();
    co_return methods != QGeoPositionInfoSource::NoPositioningMethods &&
        !(methods & QGeoPositionInfoSource::SatellitePositioningMethods);
}

QCoro::Task<std::optional<PositionFix>> PositioningGeolocation::currentPosition(std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    Asked asked = co_await ask(limit, limit + std::chrono::seconds(1));
    // A service that takes no new request while one is open (GeoClue) answers the permission check's request
    // instead, and that one's time-out comes long before ours: then the position is asked for once more, for the
    // time that is left.
    QGeoPositionInfoSource* positions = source();
    const qint64 left = deadline.remainingTime();
    if (asked.answer == Answer::accepted && positions &&
        left >= std::max<qint64>(positions->minimumUpdateInterval(), minimumRequestMs)) {
        const std::chrono::milliseconds rest(left);
        asked = co_await ask(rest, rest + std::chrono::seconds(1));
    }
    if (asked.answer != Answer::position) {
        co_return std::nullopt;
    }
    const QGeoPositionInfo& position = *asked.position;
    PositionFix fix;
    fix.latitude = position.coordinate().latitude();
    fix.longitude = position.coordinate().longitude();
    fix.accuracyMeters = position.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                             ? position.attribute(QGeoPositionInfo::HorizontalAccuracy)
                             : 0.0;
    const qint64 msecs = position.timestamp().toMSecsSinceEpoch();
    fix.time = UtcTime(std::chrono::milliseconds(msecs));
    fix.simulated = false;
    co_return fix;
}

QCoro::Task<bool> PositioningGeolocation::openAppSettings()
{
    // A desktop program has no settings page of its own: its location access is on the system's location page.
    co_return m_openSettings && m_openSettings();
}

QCoro::Task<bool> PositioningGeolocation::openLocationSettings()
{
    co_return m_openSettings && m_openSettings();
}

} // namespace talvo

#include "PositioningGeolocation.moc"
