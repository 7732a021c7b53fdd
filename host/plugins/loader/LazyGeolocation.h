#pragma once

#include "PluginLibrary.h"
#include "platform/Geolocation.h"

#include <QFuture>
#include <QStringList>

namespace talvo {

class UrlLauncher;

// The position source (the system's location service, or a receiver on a serial port) from its own library. The
// library is loaded on a worker thread when the location gate first asks, so loading it does not hold up the
// screen; the source itself is created on the calling thread. Without the library the program behaves as on a
// machine without a location service.
class LazyGeolocation : public Geolocation
{
public:
    LazyGeolocation(QString libraryPath, QStringList arguments, std::shared_ptr<UrlLauncher> launcher);
    ~LazyGeolocation() override;

    QCoro::Task<bool> isLocationServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<bool> isApproximateOnly() override;
    QCoro::Task<std::optional<PositionFix>> currentPosition(std::chrono::milliseconds limit) override;
    QCoro::Task<bool> openAppSettings() override;
    QCoro::Task<bool> openLocationSettings() override;

private:
    QCoro::Task<Geolocation*> loaded();

    PluginLibrary m_library;
    QStringList m_arguments;
    std::shared_ptr<UrlLauncher> m_launcher;
    QFuture<bool> m_loading;
    bool m_loadingStarted = false;
    bool m_created = false;
    std::unique_ptr<Geolocation> m_geolocation;
};

} // namespace talvo
