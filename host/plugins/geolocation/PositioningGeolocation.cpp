#include "PositioningGeolocation.h"

namespace talvo {

QCoro::Task<bool> PositioningGeolocation::isLocationServiceEnabled()
{
    co_return false;
}

QCoro::Task<LocationPermission> PositioningGeolocation::checkPermission()
{
    co_return LocationPermission::unableToDetermine;
}

QCoro::Task<LocationPermission> PositioningGeolocation::requestPermission()
{
    co_return LocationPermission::unableToDetermine;
}

QCoro::Task<bool> PositioningGeolocation::isApproximateOnly()
{
    co_return false;
}

QCoro::Task<std::optional<PositionFix>> PositioningGeolocation::currentPosition(std::chrono::milliseconds)
{
    co_return std::nullopt;
}

QCoro::Task<bool> PositioningGeolocation::openAppSettings()
{
    co_return false;
}

QCoro::Task<bool> PositioningGeolocation::openLocationSettings()
{
    co_return false;
}

} // namespace talvo
