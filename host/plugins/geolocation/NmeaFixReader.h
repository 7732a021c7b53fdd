#pragma once

#include "core/UtcTime.h"

#include <QByteArray>

#include <optional>

namespace talvo {

// One epoch of a receiver's NMEA 0183 output, put together from its GGA, RMC and GST sentences.
struct NmeaFix
{
    double latitude = 0;
    double longitude = 0;
    // 0 when the receiver gave neither an error estimate nor an HDOP.
    double accuracyMeters = 0;
    int satellites = 0;
    // GGA fix quality: 0 none, 1 GPS, 2 differential, 3 PPS, 4 RTK, 5 float RTK, 6 estimated, 7 manual,
    // 8 simulator.
    int quality = 0;
    bool simulated = false;
    UtcTime time;

    // A satellite fix with enough satellites for a position in three dimensions and a known accuracy.
    bool isUsable() const;
};

// Reads the lines of a GPS receiver one by one and yields a fix for every epoch that has a GGA sentence.
// Sentences whose checksum is missing or wrong are dropped and counted. Horizontal accuracy is the receiver's
// own error estimate from GST (root of the sum of the latitude and longitude variances) when the epoch has one,
// otherwise HDOP times a user equivalent range error of 5 metres, a conservative figure for a single-frequency
// receiver without corrections.
class NmeaFixReader
{
public:
    static constexpr double equivalentRangeErrorMeters = 5.0;
    static constexpr int minimumSatellites = 4;

    // The fix of the epoch this line ended (a line of a new epoch ends the previous one), if any.
    std::optional<NmeaFix> addLine(QByteArray line, UtcTime receivedAt);
    // Ends the current epoch: the receiver has paused after it.
    std::optional<NmeaFix> flush();

    int checksumErrors() const { return m_checksumErrors; }

    // "$...*HH" with HH the exclusive-or of the characters between "$" and "*".
    static bool hasValidChecksum(const QByteArray& sentence);

private:
    struct Epoch
    {
        QByteArray time; // hhmmss.ss as sent: sentences of one epoch carry the same
        std::optional<NmeaFix> gga;
        double hdop = 0;
        std::optional<double> errorEstimate;
        QByteArray date; // ddmmyy from RMC
        bool rmcInvalid = false;
        bool rmcSimulated = false;
        UtcTime receivedAt;
    };

    std::optional<NmeaFix> switchEpoch(const QByteArray& time, UtcTime receivedAt);
    static std::optional<NmeaFix> finish(const Epoch& epoch);

    std::optional<Epoch> m_epoch;
    QByteArray m_lastDate;
    int m_checksumErrors = 0;
};

} // namespace talvo
