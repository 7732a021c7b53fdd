#include "NmeaFixReader.h"

#include <QDate>
#include <QList>
#include <QTime>

#include <cmath>

namespace talvo {

namespace {

// ddmm.mmmm (latitude) or dddmm.mmmm (longitude) with its hemisphere letter.
std::optional<double> coordinate(const QByteArray& value, const QByteArray& hemisphere, int degreeDigits)
{
    if (value.size() < degreeDigits + 2) {
        return std::nullopt;
    }
    bool degreesOk = false;
    bool minutesOk = false;
    const double degrees = value.left(degreeDigits).toDouble(&degreesOk);
    const double minutes = value.mid(degreeDigits).toDouble(&minutesOk);
    if (!degreesOk || !minutesOk || minutes < 0 || minutes >= 60) {
        return std::nullopt;
    }
    double result = degrees + minutes / 60.0;
    if (hemisphere == "S" || hemisphere == "W") {
        result = -result;
    } else if (hemisphere != "N" && hemisphere != "E") {
        return std::nullopt;
    }
    return result;
}

std::optional<UtcTime> epochTime(const QByteArray& date, const QByteArray& time)
{
    if (date.size() != 6 || time.size() < 6) {
        return std::nullopt;
    }
    const QDate day(2000 + date.mid(4, 2).toInt(), date.mid(2, 2).toInt(), date.left(2).toInt());
    const QTime clock(time.left(2).toInt(), time.mid(2, 2).toInt(), time.mid(4, 2).toInt());
    if (!day.isValid() || !clock.isValid()) {
        return std::nullopt;
    }
    const double fraction = time.size() > 7 ? time.mid(6).toDouble() : 0.0;
    const auto days = std::chrono::sys_days(std::chrono::year(day.year()) / day.month() / day.day());
    return std::chrono::time_point_cast<std::chrono::microseconds>(days) +
           std::chrono::seconds(clock.msecsSinceStartOfDay() / 1000) +
           std::chrono::microseconds(std::llround(fraction * 1e6));
}

} // namespace

bool NmeaFix::isUsable() const
{
    const bool satelliteFix = quality >= 1 && quality <= 5;
    return satelliteFix && satellites >= NmeaFixReader::minimumSatellites && accuracyMeters > 0 &&
           std::isfinite(accuracyMeters);
}

bool NmeaFixReader::hasValidChecksum(const QByteArray& sentence)
{
    const qsizetype star = sentence.lastIndexOf('*');
    if (!sentence.startsWith('$') || star < 1 || star + 3 != sentence.size()) {
        return false;
    }
    quint8 sum = 0;
    for (qsizetype i = 1; i < star; ++i) {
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
        ++m_checksumErrors;
        return std::nullopt;
    }
    const QList<QByteArray> fields = line.left(line.lastIndexOf('*')).split(',');
    const QByteArray address = fields.at(0);
    if (address.size() < 4) {
        return std::nullopt;
    }
    const QByteArray type = address.right(3);
    const auto field = [&fields](int index) { return index < fields.size() ? fields.at(index) : QByteArray(); };

    std::optional<NmeaFix> ended;
    if (type == "GGA" || type == "RMC" || type == "GST") {
        ended = switchEpoch(field(1), receivedAt);
    }
    if (!m_epoch) {
        return ended;
    }
    Epoch& epoch = *m_epoch;
    if (type == "GGA") {
        NmeaFix fix;
        const auto latitude = coordinate(field(2), field(3), 2);
        const auto longitude = coordinate(field(4), field(5), 3);
        fix.quality = field(6).toInt();
        fix.satellites = field(7).toInt();
        bool hdopOk = false;
        const double hdop = field(8).toDouble(&hdopOk);
        if (latitude && longitude) {
            fix.latitude = *latitude;
            fix.longitude = *longitude;
        } else {
            fix.quality = 0;
        }
        epoch.hdop = hdopOk && hdop > 0 ? hdop : 0;
        epoch.gga = fix;
    } else if (type == "RMC") {
        epoch.date = field(9);
        epoch.rmcInvalid = field(2) != "A";
        epoch.rmcSimulated = field(12) == "S";
    } else if (type == "GST") {
        bool latOk = false;
        bool lonOk = false;
        const double sigmaLatitude = field(6).toDouble(&latOk);
        const double sigmaLongitude = field(7).toDouble(&lonOk);
        if (latOk && lonOk && sigmaLatitude >= 0 && sigmaLongitude >= 0) {
            epoch.errorEstimate = std::sqrt(sigmaLatitude * sigmaLatitude + sigmaLongitude * sigmaLongitude);
        }
    }
    return ended;
}

std::optional<NmeaFix> NmeaFixReader::switchEpoch(const QByteArray& time, UtcTime receivedAt)
{
    if (m_epoch && m_epoch->time == time) {
        return std::nullopt;
    }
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
    if (epoch.rmcInvalid && fix.quality != 8) {
        // The receiver itself says this epoch's position is not valid.
        fix.quality = 0;
    }
    fix.simulated = fix.quality == 8 || epoch.rmcSimulated;
    if (epoch.errorEstimate && *epoch.errorEstimate > 0) {
        fix.accuracyMeters = *epoch.errorEstimate;
    } else if (epoch.hdop > 0) {
        fix.accuracyMeters = epoch.hdop * equivalentRangeErrorMeters;
    }
    // The receiver's own date and time; without a date yet, the moment its sentence arrived.
    fix.time = epochTime(epoch.date, epoch.time).value_or(epoch.receivedAt);
    return fix;
}

} // namespace talvo
