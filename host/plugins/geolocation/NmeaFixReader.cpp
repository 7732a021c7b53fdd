/*
 * Turns a receiver's NMEA lines into fixes: addLine checks each sentence's checksum and groups
 * GGA, RMC and GST sentences into one epoch by their time field. A sentence with a different time,
 * or flush after a pause, closes the epoch, and finish merges its parts. GGA gives position,
 * quality and satellites, RMC the date and validity, and GST or HDOP the accuracy. The last RMC
 * date is carried over to later epochs that have none. Coordinates and times are parsed strictly,
 * and a malformed one zeroes the fix's quality instead of giving odd numbers.
 */
#include "NmeaFixReader.h"

#include <QDate>
#include <QList>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace talvo {

namespace {

bool allDigits(const QByteArray& text)
{
    // Empty text is never all digits, so a missing field always fails.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits, optionally followed by a point and more digits: no sign, exponent, "nan" or "inf" gets through.
bool isPlainDecimal(const QByteArray& text)
{
    const qsizetype point = text.indexOf('.');
    if (point < 0) {
        return allDigits(text);
    }
    const QByteArray fraction = text.mid(point + 1);
    // A trailing point such as "12." passes; a leading one such as ".5" fails, because the part
    // before it is empty.
    return allDigits(text.left(point)) && (fraction.isEmpty() || allDigits(fraction));
}

// ddmm.mmmm (latitude) or dddmm.mmmm (longitude) with its hemisphere letter, within -limit..limit degrees.
std::optional<double> coordinate(const QByteArray& value, const QByteArray& hemisphere, int degreeDigits,
                                 double limit)
{
    // At least two characters must follow the degrees: "4807.038" with two degree digits passes,
    // "48" does not.
    if (value.size() < degreeDigits + 2 || !allDigits(value.left(degreeDigits)) ||
        !isPlainDecimal(value.mid(degreeDigits))) {
        return std::nullopt;
    }
    const double degrees = value.left(degreeDigits).toDouble();
    const double minutes = value.mid(degreeDigits).toDouble();
    if (!std::isfinite(minutes) || minutes < 0 || minutes >= 60) {
        return std::nullopt;
    }
    // Example: "4807.038" gives 48 + 7.038/60 = 48.1173 degrees, and with "S" it becomes -48.1173.
    double result = degrees + minutes / 60.0;
    // The bound is checked before the sign, so it holds for both hemispheres: "9100.0" as a
    // latitude is 91 and fails.
    if (!std::isfinite(result) || result > limit) {
        return std::nullopt;
    }
    if (hemisphere == "S" || hemisphere == "W") {
        result = -result;
    } else if (hemisphere != "N" && hemisphere != "E") {
        return std::nullopt;
    }
    return result;
}

// hhmmss with an optional fraction of a second.
bool isTimeField(const QByteArray& time)
{
    if (time.size() < 6 || !allDigits(time.left(6))) {
        return false;
    }
    if (time.size() == 6) {
        return true;
    }
    // A point with no digits after it, as in "123519.", still counts as a time field.
    return time.at(6) == '.' && (time.size() == 7 || allDigits(time.mid(7)));
}

std::optional<UtcTime> epochTime(const QByteArray& date, const QByteArray& time)
{
    if (date.size() != 6 || !allDigits(date) || !isTimeField(time)) {
        return std::nullopt;
    }
    // The two-digit year is read as 2000 to 2099: "230394" becomes 23 March 2094.
    const QDate day(2000 + date.mid(4, 2).toInt(), date.mid(2, 2).toInt(), date.left(2).toInt());
    // QTime rejects hour 24, minute 60 or second 60, so a leap second such as "235960" gives no
    // time.
    const QTime clock(time.left(2).toInt(), time.mid(2, 2).toInt(), time.mid(4, 2).toInt());
    if (!day.isValid() || !clock.isValid()) {
        return std::nullopt;
    }
    // "0." followed by the digits after the point: always below one second, however many digits were sent.
    const double fraction = time.size() > 7 ? QByteArray("0." + time.mid(7)).toDouble() : 0.0;
    const auto days = std::chrono::sys_days(std::chrono::year(day.year()) / day.month() / day.day());
    // The fraction is rounded to microseconds and capped at 999999, so ".9999999" cannot roll over
    // into the next second.
    return std::chrono::time_point_cast<std::chrono::microseconds>(days) +
           std::chrono::seconds(clock.msecsSinceStartOfDay() / 1000) +
           std::chrono::microseconds(std::min<long long>(std::llround(fraction * 1e6), 999999));
}

} // namespace

bool NmeaFix::isUsable() const
{
    // Quality 0 and qualities 6 to 8 (estimated, manual, simulator) never count as a satellite
    // fix.
    const bool satelliteFix = quality >= 1 && quality <= 5;
    return satelliteFix && satellites >= NmeaFixReader::minimumSatellites && accuracyMeters > 0 &&
           std::isfinite(accuracyMeters);
}

bool NmeaFixReader::hasValidChecksum(const QByteArray& sentence)
{
    const qsizetype star = sentence.lastIndexOf('*');
    // Exactly two characters must follow the star, so a line still ending in "\r" fails; addLine
    // trims before checking.
    if (!sentence.startsWith('$') || star < 1 || star + 3 != sentence.size()) {
        return false;
    }
    quint8 sum = 0;
    for (qsizetype i = 1; i < star; ++i) {
        // Example: for "$A*41" the sum is 'A', 0x41, which matches the given value.
        sum ^= quint8(sentence.at(i));
    }
    bool ok = false;
    const uint given = sentence.mid(star + 1, 2).toUInt(&ok, 16);
    return ok && given == sum;
}

std::optional<NmeaFix> NmeaFixReader::addLine(QByteArray line, UtcTime receivedAt)
{
    line = line.trimmed();
    if (line.isEmpty() || !line.startsWith('$')) {
        return std::nullopt;
    }
    if (!hasValidChecksum(line)) {
        // Lines that simply do not start with "$" are dropped without being counted.
        ++m_checksumErrors;
        return std::nullopt;
    }
    // The checksum is cut off before splitting, so the last field never carries "*HH".
    const QList<QByteArray> fields = line.left(line.lastIndexOf('*')).split(',');
    const QByteArray address = fields.at(0);
    if (address.size() < 4) {
        return std::nullopt;
    }
    // The last three letters name the sentence whatever the talker is: "$GPGGA" and "$GNGGA" are
    // both GGA.
    const QByteArray type = address.right(3);
    // Fields missing from a short sentence read as empty instead of out of range.
    const auto field = [&fields](int index) { return index < fields.size() ? fields.at(index) : QByteArray(); };

    std::optional<NmeaFix> ended;
    // Only these types carry a time in field 1, so only they can start an epoch; other sentences
    // leave it unchanged.
    if (type == "GGA" || type == "RMC" || type == "GST") {
        ended = switchEpoch(field(1), receivedAt);
    }
    if (!m_epoch) {
        return ended;
    }
    Epoch& epoch = *m_epoch;
    if (type == "GGA") {
        NmeaFix fix;
        const auto latitude = coordinate(field(2), field(3), 2, 90.0);
        const auto longitude = coordinate(field(4), field(5), 3, 180.0);
        fix.quality = field(6).toInt();
        fix.satellites = field(7).toInt();
        bool hdopOk = false;
        const double hdop = field(8).toDouble(&hdopOk);
        // A bad coordinate keeps the satellite count but zeroes the quality, so the fix still ends
        // its epoch yet never passes isUsable.
        if (latitude && longitude) {
            fix.latitude = *latitude;
            fix.longitude = *longitude;
        } else {
            fix.quality = 0;
        }
        // A missing or non-positive HDOP is kept as 0, which finish reads as no HDOP.
        epoch.hdop = hdopOk && hdop > 0 ? hdop : 0;
        epoch.gga = fix;
    } else if (type == "RMC") {
        epoch.date = field(9);
        // Any status other than "A", an empty one included, marks the epoch invalid; an absent
        // field 12 reads empty, so not simulated.
        epoch.rmcInvalid = field(2) != "A";
        epoch.rmcSimulated = field(12) == "S";
    } else if (type == "GST") {
        bool latOk = false;
        bool lonOk = false;
        const double sigmaLatitude = field(6).toDouble(&latOk);
        const double sigmaLongitude = field(7).toDouble(&lonOk);
        if (latOk && lonOk && sigmaLatitude >= 0 && sigmaLongitude >= 0) {
            // Example: sigmas of 3 and 4 metres give an estimate of 5 metres.
            epoch.errorEstimate = std::sqrt(sigmaLatitude * sigmaLatitude + sigmaLongitude * sigmaLongitude);
        }
    }
    return ended;
}

std::optional<NmeaFix> NmeaFixReader::switchEpoch(const QByteArray& time, UtcTime receivedAt)
{
    // Times are compared as raw text, so "123519" and "123519.00" count as different epochs.
    if (m_epoch && m_epoch->time == time) {
        return std::nullopt;
    }
    // The old epoch is finished before it is replaced, so its fix comes back from the line that
    // starts the next one.
    std::optional<NmeaFix> ended = flush();
    m_epoch = Epoch{};
    m_epoch->time = time;
    m_epoch->receivedAt = receivedAt;
    return ended;
}

std::optional<NmeaFix> NmeaFixReader::flush()
{
    if (!m_epoch) {
        return std::nullopt;
    }
    // An epoch without an RMC date borrows the last one seen, which stays empty until the first
    // RMC arrives.
    if (!m_epoch->date.isEmpty()) {
        m_lastDate = m_epoch->date;
    } else {
        m_epoch->date = m_lastDate;
    }
    std::optional<NmeaFix> fix = finish(*m_epoch);
    m_epoch.reset();
    return fix;
}

std::optional<NmeaFix> NmeaFixReader::finish(const Epoch& epoch)
{
    if (!epoch.gga) {
        return std::nullopt;
    }
    NmeaFix fix = *epoch.gga;
    // A simulator fix, quality 8, keeps its quality even when RMC reports the epoch as invalid.
    if (epoch.rmcInvalid && fix.quality != 8) {
        // The receiver itself says this epoch's position is not valid.
        fix.quality = 0;
    }
    // Either GGA quality 8 or RMC mode "S" marks the fix as simulated.
    fix.simulated = fix.quality == 8 || epoch.rmcSimulated;
    // A positive GST estimate wins over HDOP; without GST, an HDOP of 1.2 gives 1.2 × 5 = 6
    // metres.
    if (epoch.errorEstimate && *epoch.errorEstimate > 0) {
        fix.accuracyMeters = *epoch.errorEstimate;
    } else if (epoch.hdop > 0) {
        fix.accuracyMeters = epoch.hdop * equivalentRangeErrorMeters;
    }
    // The receiver's own date and time; without a time or a date yet, the moment its sentence arrived. A time or
    // date that is there but cannot be a moment makes the whole epoch suspect.
    fix.time = epoch.receivedAt;
    // With a time but no date yet, only the time's form is checked, and the arrival moment stays
    // as the fix's time.
    if (!epoch.time.isEmpty() && !epoch.date.isEmpty()) {
        if (const std::optional<UtcTime> time = epochTime(epoch.date, epoch.time)) {
            fix.time = *time;
        } else {
            fix.quality = 0;
        }
    } else if (!epoch.time.isEmpty() && !isTimeField(epoch.time)) {
        fix.quality = 0;
    }
    return fix;
}

} // namespace talvo
