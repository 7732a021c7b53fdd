#pragma once

#include "NmeaFixReader.h"
#include "core/Clock.h"
#include "platform/Geolocation.h"

#include <QString>

#include <functional>
#include <memory>

namespace talvo {

// A GPS receiver on a serial or USB port speaking NMEA 0183, for offices without a built-in location service.
// A serial port has no permission or approximate mode of its own: the port either opens or not.
// Location services count as on while the port opens.
class SerialNmeaGeolocation : public Geolocation
{
public:
    static constexpr int defaultBaudRate = 9600;
    // A fix at least this good ends the wait at once; a worse one is kept while a better one may come.
    static constexpr double goodEnoughMeters = 100.0;
    // How long the receiver may pause after a sentence before its epoch counts as complete.
    static constexpr int epochPauseMs = 300;

    // openSettings opens the system's location page where the platform has one (nothing on others).
    SerialNmeaGeolocation(QString portName, int baudRate, std::function<bool()> openSettings,
                          std::shared_ptr<Clock> clock = Clock::system());

    const QString& portName() const { return m_portName; }

    QCoro::Task<bool> isLocationServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<bool> isApproximateOnly() override;
    // The first usable fix of at most 100 m; at the limit, the most accurate usable fix seen, or nothing.
    QCoro::Task<std::optional<PositionFix>> currentPosition(std::chrono::milliseconds limit) override;
    QCoro::Task<bool> openAppSettings() override;
    QCoro::Task<bool> openLocationSettings() override;

private:
    enum class PortState { opens, missing, forbidden };
    PortState tryOpen() const;

    QString m_portName;
    int m_baudRate;
    std::function<bool()> m_openSettings;
    std::shared_ptr<Clock> m_clock;
};

} // namespace talvo
