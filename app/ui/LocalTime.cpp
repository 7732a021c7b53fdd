/*
 * Converts service times to local text: parse, then reformat through the QDateTime overload, and
 * inLine wraps the result for right-to-left lines.
 */
#include "LocalTime.h"

#include "core/IsoTime.h"
#include "ui/Bidi.h"

#include <QTimeZone>

namespace talvo::ui {

QString LocalTime::text(const QString& serviceTime)
{
    const std::optional<UtcTime> parsed = parseIsoTime(serviceTime);
    if (!parsed) {
        // Text that does not parse is returned as received.
        return serviceTime;
    }
    const qint64 milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(parsed->time_since_epoch()).count();
    return text(QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc()));
}

QString LocalTime::text(const QDateTime& time)
{
    return time.toLocalTime().toString(pattern);
}

QString LocalTime::inLine(const QString& serviceTime)
{
    const QString shown = text(serviceTime);
    // An empty result is returned as it is, without wrapping.
    return shown.isEmpty() ? shown : Bidi::leftToRight(shown);
}

} // namespace talvo::ui
