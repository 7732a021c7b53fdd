#pragma once

#include "core/Clock.h"
#include "service/LocationStatus.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace talvo {

class SecureStore;

// The last verified answer of the service, kept in the secure store so that the program can start while the
// service is unreachable. It counts only for the token that obtained it, for a warehouse, and for 7 days
// after it was saved; anything else found under the key is deleted.
class LocationGateRecord
{
public:
    static inline const QString key = QStringLiteral("warehouse_verified_location_gate_v1");
    static constexpr std::chrono::microseconds maxAge = std::chrono::days(7);

    // Without a store there is never a record (nothing is written either).
    LocationGateRecord(std::shared_ptr<SecureStore> store, std::shared_ptr<Clock> clock);

    // The record's status when it is valid for this token and (when known) this organization; deletes the
    // key otherwise. Never fails.
    QCoro::Task<std::optional<LocationStatus>> read(QString token, std::optional<qint64> sessionOrganizationId);
    // Writes the record for a verified status of a known organization, deletes it otherwise. Failures reach
    // the caller.
    QCoro::Task<void> save(LocationStatus status, QString token);
    // Deletes the key, ignoring failures.
    QCoro::Task<void> remove();

    // The record's JSON text, members in their fixed order.
    static QString encode(const LocationStatus& status, const QString& token, UtcTime savedAt);
    // The status a record stands for, or nothing when it is not valid at now.
    static std::optional<LocationStatus> decode(const QString& text, const QString& token,
                                                std::optional<qint64> sessionOrganizationId, UtcTime now);

private:
    std::shared_ptr<SecureStore> m_store;
    std::shared_ptr<Clock> m_clock;
};

} // namespace talvo
