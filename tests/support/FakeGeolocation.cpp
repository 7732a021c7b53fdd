/*
 * Each Geolocation call appends its name to calls and answers with the field the test set, without
 * awaiting anything. requestPermission() also replaces permission with permissionAfterRequest, so
 * later checkPermission() calls see the outcome of the request. currentPosition() advances the
 * shared manual clock by fixTakes before answering, so a caller that measures elapsed time against
 * its limit sees the fix as slow without waiting.
 */
#include "FakeGeolocation.h"

#include "core/IsoTime.h"

namespace talvo::test {

QCoro::Task<bool> FakeGeolocation::isLocationServiceEnabled()
{
    calls.append(QStringLiteral("enabled"));
    co_return servicesOn;
}

QCoro::Task<LocationPermission> FakeGeolocation::checkPermission()
{
    calls.append(QStringLiteral("check"));
    co_return permission;
}

QCoro::Task<LocationPermission> FakeGeolocation::requestPermission()
{
    calls.append(QStringLiteral("request"));
    permission = permissionAfterRequest;
    co_return permission;
}

QCoro::Task<bool> FakeGeolocation::isApproximateOnly()
{
    calls.append(QStringLiteral("approximate"));
    co_return approximateOnly;
}

QCoro::Task<std::optional<PositionFix>> FakeGeolocation::currentPosition(std::chrono::milliseconds limit)
{
    // The limit goes into the log in milliseconds, e.g. a limit of 5000 ms logs "position 5000".
    calls.append(QStringLiteral("position %1").arg(limit.count()));
    // Without a clock no time passes, whatever fixTakes is.
    if (clock) {
        clock->advance(fixTakes);
    }
    co_return fix;
}

QCoro::Task<bool> FakeGeolocation::openAppSettings()
{
    calls.append(QStringLiteral("app settings"));
    co_return settingsOpen;
}

QCoro::Task<bool> FakeGeolocation::openLocationSettings()
{
    calls.append(QStringLiteral("location settings"));
    co_return settingsOpen;
}

// Fixed coordinates and time, with simulated false, so tests can compare exact values; only the
// accuracy varies.
PositionFix FakeGeolocation::goodFix(double accuracyMeters)
{
    PositionFix fix;
    fix.latitude = 33.3152;
    fix.longitude = 44.4219;
    fix.accuracyMeters = accuracyMeters;
    fix.time = *parseIsoTime(QStringLiteral("2026-03-01T09:15:02.114Z"));
    fix.simulated = false;
    return fix;
}

} // namespace talvo::test
