#include "ReadOrigin.h"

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

} // namespace talvo
