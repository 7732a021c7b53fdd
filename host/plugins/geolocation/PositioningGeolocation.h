#pragma once

#include "platform/Geolocation.h"

namespace talvo {

// Satellite positioning of this machine. Until a positioning source is wired in, it honestly reports
// that location services are off and yields no fix.
class PositioningGeolocation : public Geolocation
{
public:
    QCoro::Task<bool> isLocationServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<bool> isApproximateOnly() override;
    QCoro::Task<std::optional<PositionFix>> currentPosition(std::chrono::milliseconds limit) override;
    QCoro::Task<bool> openAppSettings() override;
    QCoro::Task<bool> openLocationSettings() override;
};

} // namespace talvo
