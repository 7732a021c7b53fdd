#pragma once

#include "core/UtcTime.h"

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace talvo {

enum class LocationPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

struct PositionFix
{
    double latitude = 0;
    double longitude = 0;
    double accuracyMeters = 0;
    UtcTime time;
    bool simulated = false;
};

// Satellite positioning of the platform. Where the machine has no receiver it says so and yields no fix.
class Geolocation
{
public:
    virtual ~Geolocation() = default;
    virtual QCoro::Task<bool> isLocationServiceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // True when the user allowed only an approximate position.
    virtual QCoro::Task<bool> isApproximateOnly() = 0;
    // One position at the highest accuracy; nothing when none came within the limit.
    virtual QCoro::Task<std::optional<PositionFix>> currentPosition(std::chrono::milliseconds limit) = 0;
    virtual QCoro::Task<bool> openAppSettings() = 0;
    virtual QCoro::Task<bool> openLocationSettings() = 0;
};

} // namespace talvo
