#pragma once

#include "core/UtcTime.h"

#include <QObject>
#include <QString>

#include <optional>

namespace talvo {

enum class OfflineReadMode { initial, online, cachedFresh, cachedStale, unavailable };

// How the last cacheable read was served.
struct OfflineReadStatus
{
    OfflineReadMode mode = OfflineReadMode::initial;
    std::optional<QString> section;
    std::optional<UtcTime> savedAt;
};

// The process-wide observable of the last read's status; every set notifies, even with equal content.
class OfflineReadStatusNotifier : public QObject
{
    Q_OBJECT

public:
    const OfflineReadStatus& value() const { return m_value; }
    void set(OfflineReadStatus status);

signals:
    void changed(const talvo::OfflineReadStatus& status);

private:
    OfflineReadStatus m_value;
};

OfflineReadStatusNotifier& offlineReadStatus();

} // namespace talvo
