#include "PositioningGeolocation.h"

#include "core/SignalWait.h"

#include <QDebug>
#include <QSettings>
#include <QTimer>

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

// The system's last answer, kept between runs: the system never asks again once it has answered, so without it
// every start would show the permission page to a user who granted the permission long ago.
const QString answerKey = QStringLiteral("geolocation/system_answer");
const QString grantedAnswer = QStringLiteral("granted");
const QString refusedAnswer = QStringLiteral("refused");

QSettings answerSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Talvo"),
                     QStringLiteral("talvo_pharma_warehouse"));
}

} // namespace

PositioningGeolocation::PositioningGeolocation(std::function<bool()> openSettings)
    : m_openSettings(std::move(openSettings))
{
    const QString answer = answerSettings().value(answerKey).toString();
    if (answer == grantedAnswer || answer == refusedAnswer) {
        m_refused = answer == refusedAnswer;
    }
}

void PositioningGeolocation::rememberAnswer(bool refused)
{
    if (m_refused != refused) {
        m_refused = refused;
        answerSettings().setValue(answerKey, refused ? refusedAnswer : grantedAnswer);
    }
}

PositioningGeolocation::~PositioningGeolocation()
{
    delete m_source.data();
}

QGeoPositionInfoSource* PositioningGeolocation::source()
{
    if (!m_sourceLooked) {
        m_sourceLooked = true;
        m_source = QGeoPositionInfoSource::createDefaultSource(nullptr);
        if (m_source) {
            m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::SatellitePositioningMethods);
        }
    }
    return m_source;
}

LocationPermission PositioningGeolocation::permission() const
{
    if (!m_refused) {
        return LocationPermission::denied;
    }
    // A desktop asks once; after a refusal only the system settings give the permission back.
    return *m_refused ? LocationPermission::deniedForever : LocationPermission::whileInUse;
}

QCoro::Task<std::optional<QGeoPositionInfo>> PositioningGeolocation::requestOnce(std::chrono::milliseconds limit)
{
    QGeoPositionInfoSource* positions = source();
    if (!positions) {
        co_return std::nullopt;
    }
    auto waiter = std::make_unique<UpdateWaiter>(positions);
    positions->requestUpdate(int(limit.count()));
    // The source reports its own time-out; the extra second only guards against a source that never answers.
    const auto signalled = co_await nextSignal(waiter.get(), &UpdateWaiter::done, limit + std::chrono::seconds(1));
    std::optional<QGeoPositionInfo> position = waiter->position;
    const QGeoPositionInfoSource::Error error = waiter->error;
    waiter.release()->deleteLater();
    if (position && position->isValid()) {
        rememberAnswer(false);
        co_return position;
    }
    // Only a position or a refusal answers the permission; a time-out or a lost source says nothing about it.
    if (signalled && error == QGeoPositionInfoSource::AccessError) {
        rememberAnswer(true);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> PositioningGeolocation::isLocationServiceEnabled()
{
    // The source reports no method at all while the system's location service is switched off (or, on Linux,
    // while there is no GeoClue to ask).
    QGeoPositionInfoSource* positions = source();
    co_return positions && positions->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<LocationPermission> PositioningGeolocation::checkPermission()
{
    if (!source()) {
        co_return LocationPermission::unableToDetermine;
    }
    // Nothing is granted before the system has answered once; asking is the request's part. Once refused, ask
    // again, since the user may have changed the setting meanwhile.
    if (m_refused && *m_refused) {
        co_await requestOnce(recheckLimit);
    }
    co_return permission();
}

QCoro::Task<LocationPermission> PositioningGeolocation::requestPermission()
{
    // Using the service is what makes the system ask the user.
    if (!source()) {
        co_return LocationPermission::unableToDetermine;
    }
    co_await requestOnce(permissionProbeLimit);
    co_return permission();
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
    const std::optional<QGeoPositionInfo> position = co_await requestOnce(limit);
    if (!position) {
        co_return std::nullopt;
    }
    PositionFix fix;
    fix.latitude = position->coordinate().latitude();
    fix.longitude = position->coordinate().longitude();
    fix.accuracyMeters = position->hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                             ? position->attribute(QGeoPositionInfo::HorizontalAccuracy)
                             : 0.0;
    const qint64 msecs = position->timestamp().toMSecsSinceEpoch();
    fix.time = UtcTime(std::chrono::milliseconds(msecs));
    fix.simulated = false;
    co_return fix;
}

QCoro::Task<bool> PositioningGeolocation::openAppSettings()
{
    co_return m_openSettings && m_openSettings();
}

QCoro::Task<bool> PositioningGeolocation::openLocationSettings()
{
    co_return m_openSettings && m_openSettings();
}

} // namespace talvo

#include "PositioningGeolocation.moc"
