#include "ReadOrigin.h"

#include "core/IsoTime.h"
#include "offline/OfflineReadStatus.h"

#include <QTimeZone>

namespace talvo {

ui::PageOrigin lastReadOrigin()
{
    const OfflineReadStatus& status = offlineReadStatus().value();
    ui::PageOrigin origin;
    origin.fromCache = status.mode == OfflineReadMode::cachedFresh || status.mode == OfflineReadMode::cachedStale;
    if (origin.fromCache && status.savedAt) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(status.savedAt->time_since_epoch());
        origin.savedAt = QDateTime::fromMSecsSinceEpoch(ms.count(), QTimeZone::utc());
    }
    return origin;
}

namespace {

// The offline read client appends its marks after the headers it saved with the answer, which came from the
// service: when a name appears more than once, the last one is the client's.
QByteArray lastHeaderValue(const HttpHeaders& headers, QByteArrayView name)
{
    for (auto it = headers.crbegin(); it != headers.crend(); ++it) {
        if (name.compare(it->first, Qt::CaseInsensitive) == 0) {
            return it->second;
        }
    }
    return {};
}

} // namespace

ui::PageOrigin readOriginOf(const HttpHeaders& headers)
{
    // The names the offline read client gives its saved copies.
    ui::PageOrigin origin;
    origin.fromCache = !lastHeaderValue(headers, "x-talvo-offline-cache").isEmpty();
    if (origin.fromCache) {
        if (const std::optional<UtcTime> saved =
                parseIsoTime(QString::fromUtf8(lastHeaderValue(headers, "x-talvo-cache-saved-at")))) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(saved->time_since_epoch());
            origin.savedAt = QDateTime::fromMSecsSinceEpoch(ms.count(), QTimeZone::utc());
        }
    }
    return origin;
}

} // namespace talvo
