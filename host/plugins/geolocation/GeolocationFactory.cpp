/*
 * Builds the host's position source from the command-line arguments: a serial NMEA receiver when
 * they name a port, otherwise the system's location service. Both sources get the same callback
 * for opening the system's location page.
 */
#include "GeolocationFactory.h"

#include "PositioningGeolocation.h"
#include "SerialNmeaGeolocation.h"
#include "platform/UrlLauncher.h"

namespace talvo {

QUrl GeolocationFactory::locationSettingsPage()
{
#ifdef Q_OS_WIN
    // Windows keeps the switch of the location service and the desktop programs' access on one page.
    return QUrl(QStringLiteral("ms-settings:privacy-location"));
#else
    return {};
#endif
}

std::unique_ptr<Geolocation> GeolocationFactory::create(const QStringList& arguments,
                                                        std::shared_ptr<UrlLauncher> launcher)
{
    const QUrl page = locationSettingsPage();
    // The callback gives false without a launcher, or where the page is empty (every platform but
    // Windows), so callers can tell nothing was opened.
    std::function<bool()> openSettings = [launcher, page] {
        return launcher && !page.isEmpty() && launcher->openExternal(page);
    };
    QString port;
    int baudRate = SerialNmeaGeolocation::defaultBaudRate;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--gps-port="))) {
            // 11 is the length of "--gps-port="; when the option is repeated, the last one wins.
            port = argument.mid(11);
        } else if (argument.startsWith(QLatin1String("--gps-baud="))) {
            // A value that is not a number gives 0 here, which the serial source replaces with its
            // default rate.
            baudRate = argument.mid(11).toInt();
        }
    }
    // An empty "--gps-port=" counts as no port at all.
    if (!port.isEmpty()) {
        return std::make_unique<SerialNmeaGeolocation>(port, baudRate, openSettings);
    }
    return std::make_unique<PositioningGeolocation>(openSettings);
}

} // namespace talvo
