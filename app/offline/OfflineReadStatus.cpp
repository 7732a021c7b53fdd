#include "OfflineReadStatus.h"

namespace talvo {

void OfflineReadStatusNotifier::set(OfflineReadStatus status)
{
    m_value = std::move(status);
    emit changed(m_value);
}

OfflineReadStatusNotifier& offlineReadStatus()
{
    // Never destroyed, like the circuit: late background work may still publish during shutdown.
    static OfflineReadStatusNotifier* const notifier = new OfflineReadStatusNotifier;
    return *notifier;
}

} // namespace talvo
