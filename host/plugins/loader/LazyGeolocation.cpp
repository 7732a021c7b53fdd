/*
 * Loads the position-source library on a worker thread the first time any Geolocation call needs
 * it, then creates the source on the caller's thread and forwards each call to it. Every call goes
 * through loaded(), which awaits the one shared load. When the library or its creation function is
 * missing, each call answers as a machine without location would: service off, permission denied
 * forever, no position and settings not opened.
 */
#include "LazyGeolocation.h"

#include "PluginEntryPoints.h"
#include "platform/UrlLauncher.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace talvo {

LazyGeolocation::LazyGeolocation(QString libraryPath, QStringList arguments, std::shared_ptr<UrlLauncher> launcher)
    : m_library(std::move(libraryPath)), m_arguments(std::move(arguments)), m_launcher(std::move(launcher))
{
}

LazyGeolocation::~LazyGeolocation()
{
    // The worker may still be loading into m_library.
    if (m_loadingStarted) {
        m_loading.waitForFinished();
    }
}

QCoro::Task<Geolocation*> LazyGeolocation::loaded()
{
    if (!m_created) {
        if (!m_loadingStarted) {
            m_loadingStarted = true;
            PluginLibrary* library = &m_library;
            // Only load() runs on the worker; create() below calls load() again on this thread,
            // which then returns the stored outcome without touching the library.
            m_loading = QtConcurrent::run([library] { return library->load(); });
        }
        // Callers that come while the library is loading all wait for the same load.
        const QFuture<bool> loading = m_loading;
        co_await loading;
        // Checked again after the await: several callers may wait on the same load, and only the
        // first to resume creates the source, so later ones get the same pointer, or null when
        // creation failed.
        if (!m_created) {
            m_created = true;
            m_geolocation = m_library.create<Geolocation, TalvoCreateGeolocation>(plugin_symbols::geolocation,
                                                                                  m_arguments, m_launcher);
        }
    }
    co_return m_geolocation.get();
}

QCoro::Task<bool> LazyGeolocation::isLocationServiceEnabled()
{
    Geolocation* geolocation = co_await loaded();
    if (!geolocation) {
        co_return false;
    }
    co_return co_await geolocation->isLocationServiceEnabled();
}

QCoro::Task<LocationPermission> LazyGeolocation::checkPermission()
{
    Geolocation* geolocation = co_await loaded();
    if (!geolocation) {
        co_return LocationPermission::deniedForever;
    }
    co_return co_await geolocation->checkPermission();
}

QCoro::Task<LocationPermission> LazyGeolocation::requestPermission()
{
    Geolocation* geolocation = co_await loaded();
    if (!geolocation) {
        co_return LocationPermission::deniedForever;
    }
    co_return co_await geolocation->requestPermission();
}

QCoro::Task<bool> LazyGeolocation::isApproximateOnly()
{
    Geolocation* geolocation = co_await loaded();
    if (!geolocation) {
        co_return false;
    }
    co_return co_await geolocation->isApproximateOnly();
}

QCoro::Task<std::optional<PositionFix>> LazyGeolocation::currentPosition(std::chrono::milliseconds limit)
{
    Geolocation* geolocation = co_await loaded();
    if (!geolocation) {
        co_return std::nullopt;
    }
    co_return co_await geolocation->currentPosition(limit);
}

QCoro::Task<bool> LazyGeolocation::openAppSettings()
{
    Geolocation* geolocation = co_await loaded();
    if (!geolocation) {
        co_return false;
    }
    co_return co_await geolocation->openAppSettings();
}

QCoro::Task<bool> LazyGeolocation::openLocationSettings()
{
    Geolocation* geolocation = co_await loaded();
    if (!geolocation) {
        co_return false;
    }
    co_return co_await geolocation->openLocationSettings();
}

} // namespace talvo
