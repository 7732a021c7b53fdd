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
// A session's reads publish into the era they started in: once a new era starts (a session ended), a read of
// the old one that ends late changes nothing the next user sees.
class OfflineReadStatusNotifier : public QObject
{
    Q_OBJECT

public:
    const OfflineReadStatus& value() const { return m_value; }
    void set(OfflineReadStatus status);

    quint64 era() const { return m_era; }
    // Back to the initial status, and reads started before now no longer publish.
    void startNewEra();
    // Publishes only while `era` is still the current one.
    void setIn(quint64 era, OfflineReadStatus status);

signals:
    void changed(const talvo::OfflineReadStatus& status);

private:
    OfflineReadStatus m_value;
    quint64 m_era = 0;
};

OfflineReadStatusNotifier& offlineReadStatus();

} // namespace talvo
