#pragma once

#include "core/Clock.h"
#include "platform/Geolocation.h"

#include <QStringList>

#include <memory>

namespace talvo::test {

// A position source whose every answer the test sets. Taking a fix can move a manual clock by the time
// the fix "took", so time limits are tested without waiting.
class FakeGeolocation : public Geolocation
{
public:
    bool servicesOn = true;
    LocationPermission permission = LocationPermission::whileInUse;
    // What a request of the permission turns it into.
    LocationPermission permissionAfterRequest = LocationPermission::whileInUse;
    bool approximateOnly = false;
    std::optional<PositionFix> fix;
    std::shared_ptr<ManualClock> clock;
    std::chrono::milliseconds fixTakes{0};
    bool settingsOpen = true;

    // "enabled", "check", "request", "approximate", "position <limit ms>", "app settings", "location settings".
    QStringList calls;

    QCoro::Task<bool> isLocationServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<bool> isApproximateOnly() override;
    QCoro::Task<std::optional<PositionFix>> currentPosition(std::chrono::milliseconds limit) override;
    QCoro::Task<bool> openAppSettings() override;
    QCoro::Task<bool> openLocationSettings() override;

    // A precise fix in Baghdad with the given accuracy.
    static PositionFix goodFix(double accuracyMeters = 8.0);
};

} // namespace talvo::test
