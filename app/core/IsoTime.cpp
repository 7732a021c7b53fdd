/*
 * Converts between UtcTime and ISO-8601 text with std::chrono calendar types: formatting splits a
 * time into its day and time of day, while parsing matches a pattern, checks the fields' ranges
 * and shifts by any offset to reach UTC.
 */
#include "IsoTime.h"

#include <QRegularExpression>

namespace talvo {

using namespace std::chrono;

QString formatIsoUtc(UtcTime time)
{
    // floor rather than truncation, so a time before 1970 lands on its own day and the time of day
    // stays non-negative.
    const auto day = floor<days>(time);
    const year_month_day ymd{day};
    const hh_mm_ss<microseconds> tod{time - day};
    const auto micros = tod.subseconds().count();
    // Milliseconds when that loses nothing: 114000 µs prints "114", 114250 prints "114250".
    const QString fraction = (micros % 1000 == 0) ? QStringLiteral("%1").arg(micros / 1000, 3, 10, QLatin1Char('0'))
                                                  : QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7Z")
        .arg(int(ymd.year()), 4, 10, QLatin1Char('0'))
        .arg(unsigned(ymd.month()), 2, 10, QLatin1Char('0'))
        .arg(unsigned(ymd.day()), 2, 10, QLatin1Char('0'))
        .arg(tod.hours().count(), 2, 10, QLatin1Char('0'))
        .arg(tod.minutes().count(), 2, 10, QLatin1Char('0'))
        .arg(tod.seconds().count(), 2, 10, QLatin1Char('0'))
        .arg(fraction);
}

std::optional<UtcTime> parseIsoTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const int y = match.captured(1).toInt();
    const unsigned mo = match.captured(2).toUInt();
    const unsigned d = match.captured(3).toUInt();
    const int h = match.captured(4).toInt();
    const int mi = match.captured(5).toInt();
    const int s = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    const year_month_day ymd{year{y}, month{mo}, day{d}};
    // The pattern fixes only digit counts, so ranges are checked here: month 13, 30 February, hour
    // 24 or second 60 give nothing.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    QString fraction = match.captured(7);
    // Scales the fraction to microseconds: "5" becomes 500000, and "1234567" keeps 123456,
    // dropping later digits without rounding.
    fraction = fraction.left(6).leftJustified(6, QLatin1Char('0'));
    UtcTime result = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} + microseconds{fraction.toLongLong()};

    const QString zone = match.captured(8);
    // "Z", "z" or no zone mean UTC. An offset is subtracted to reach UTC: 12:00+03:00 becomes
    // 09:00, -0530 adds 5 h 30 min, and "+03" alone counts zero minutes.
    if (!zone.isEmpty() && zone.compare(QStringLiteral("Z"), Qt::CaseInsensitive) != 0) {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int offH = digits.left(2).toInt();
        const int offM = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (offH > 23 || offM > 59) {
            return std::nullopt;
        }
        result -= sign * (hours{offH} + minutes{offM});
    }
    return result;
}

} // namespace talvo
