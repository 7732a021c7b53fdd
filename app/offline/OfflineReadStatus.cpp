#include "OfflineReadStatus.h"

namespace talvo {

void OfflineReadStatusNotifier::set(OfflineReadStatus status)
{
    m_value = std::move(status);
    emit changed(m_value);
}

void OfflineReadStatusNotifier::startNewEra()
{
    ++m_era;
    set(OfflineReadStatus{});
}

void OfflineReadStatusNotifier::setIn(quint64 era, OfflineReadStatus status)
{
    if (era == m_era) {
        set(std::move(status));
    }
}

OfflineReadStatusNotifier& offlineReadStatus()
{
    // Never destroyed, like the circuit: late background work may still publish during shutdown.
    static OfflineReadStatusNotifier* const notifier = new OfflineReadStatusNotifier;
    return *notifier;
}

} // namespace talvo
