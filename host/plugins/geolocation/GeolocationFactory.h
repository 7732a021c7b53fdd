#pragma once

#include "platform/Geolocation.h"

#include <QStringList>
#include <QUrl>

#include <memory>

namespace talvo {

class UrlLauncher;

// Chooses the position source from the command line: "--gps-port=NAME" (and optionally "--gps-baud=N") for a
// GPS receiver on a serial port, otherwise the system's own location service.
class GeolocationFactory
{
public:
    static std::unique_ptr<Geolocation> create(const QStringList& arguments, std::shared_ptr<UrlLauncher> launcher);
    // The system's page for location access, where it has one; empty elsewhere.
    static QUrl locationSettingsPage();
};

} // namespace talvo
