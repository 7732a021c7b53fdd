#pragma once

#include "platform/Geolocation.h"

#include <QGeoPositionInfoSource>
#include <QPointer>

#include <functional>
#include <optional>

namespace talvo {

// The operating system's own location service through Qt Positioning: the Windows location API on Windows,
// GeoClue on Linux. Qt 6.4 cannot ask for the permission before using the service, so what the service said
// to the last position request, in this run or an earlier one, stands for the permission: an access error
// means the user refused it in the system settings, any other answer that it was granted; nothing is granted
// before the service has answered once (the capture still needs a real fix).
// It cannot tell a simulated position either, so none is reported as simulated; a position without a
// horizontal accuracy is given accuracy 0, which the capture refuses.
class PositioningGeolocation : public Geolocation
{
public:
    // How long a request of the permission waits for the service's first answer.
    static constexpr std::chrono::milliseconds permissionProbeLimit{10000};
    // How long checking again after a refusal waits.
    static constexpr std::chrono::milliseconds recheckLimit{3000};

    // openSettings opens the system's location page where the platform has one (nothing on others).
    explicit PositioningGeolocation(std::function<bool()> openSettings);
    ~PositioningGeolocation() override;

    QCoro::Task<bool> isLocationServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<bool> isApproximateOnly() override;
    QCoro::Task<std::optional<PositionFix>> currentPosition(std::chrono::milliseconds limit) override;
    QCoro::Task<bool> openAppSettings() override;
    QCoro::Task<bool> openLocationSettings() override;


private:
    QGeoPositionInfoSource* source();
    // One update request; nothing on a failure or time-out, remembering the failure.
    QCoro::Task<std::optional<QGeoPositionInfo>> requestOnce(std::chrono::milliseconds limit);
    // The system's answer: a position means granted, an access error refused.
    void rememberAnswer(bool refused);
    LocationPermission permission() const;

    std::function<bool()> m_openSettings;
    QPointer<QGeoPositionInfoSource> m_source;
    bool m_sourceLooked = false;
    // The system's last answer, here or in an earlier run: nothing before the first, then whether it refused.
    std::optional<bool> m_refused;
};

} // namespace talvo
