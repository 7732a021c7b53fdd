#pragma once

#include "core/Clock.h"
#include "platform/SecureStore.h"
#include "service/ApiClient.h"
#include "service/LocationGateRecord.h"
#include "session/UserSession.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvo {

// Deletes the offline cache files of one token's scope.
using CachePurger = std::function<QCoro::Task<void>(QString token)>;

// What makes a sign-in survive a restart, kept in the secure store only: the access token, the offline session
// snapshot with its time, and the fingerprint of the identity behind the token. Holds nothing in memory, so
// every instance sees the same session.
class SessionStore
{
public:
    static inline const QString tokenKey = QStringLiteral("warehouse_access_token");
    static inline const QString snapshotKey = QStringLiteral("offline_auth_session_v1");
    static inline const QString snapshotSavedAtKey = QStringLiteral("offline_auth_session_at_v1");
    static inline const QString accessContextStoreKey = QStringLiteral("offline_auth_access_context_v1");
    static inline const QString verifiedLocationKey = LocationGateRecord::key;
    static constexpr std::chrono::microseconds snapshotMaxAge = std::chrono::days(7);
    // What a start with a stored session reads, in the order it first needs it: the restore, the location gate, the
    // background revalidation. The host asks for them all before its window exists.
    static QStringList startupReads()
    {
        return {tokenKey, snapshotKey, snapshotSavedAtKey, verifiedLocationKey, accessContextStoreKey};
    }

    // Without a purger, the warehouse offline cache in its default directory is purged.
    explicit SessionStore(std::shared_ptr<SecureStore> secureStore, std::shared_ptr<Clock> clock = Clock::system(),
                          CachePurger purger = {});
    // The default purger and tokenSource() refer to this very object.
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    // Secure store failures of these reach the caller.
    QCoro::Task<std::optional<QString>> readToken();
    QCoro::Task<void> writeToken(QString token);
    // Keeps the answer's member order; "token" is replaced in place, or appended when the answer has none.
    QCoro::Task<void> saveSnapshot(nlohmann::ordered_json answer, QString token);
    // The snapshot's session when it was saved at most 7 days ago for exactly this token; never fails.
    QCoro::Task<std::optional<UserSession>> readSnapshotSession(QString token);
    // Purges the token's cache when the identity behind it changed since the last snapshot.
    QCoro::Task<void> checkAccessContext(QString token, UserSession session);
    // Erases the stored session unless a newer sign-in has replaced it; purges the token's cache first. Holds
    // SessionWriteLock throughout, so callers must not hold it.
    QCoro::Task<void> clearStoredSession(QString token);

    // Purges the offline cache files of a token's scope, ignoring every failure (sign-in replacing an older token).
    QCoro::Task<void> purgeCacheScope(QString token);
    // Deletes the verified-location record, ignoring failures (sign-in and clearStoredSession).
    QCoro::Task<void> deleteVerifiedLocation();

    // readToken of this store; the source stays usable after the store is gone.
    TokenSource tokenSource();

    // UserSession::parse.
    static UserSession parseUserSession(const nlohmann::ordered_json& answer);
    // "warehouse|<approved warehouse id or 0>|<user id>|authoritative or unverified|<sorted distinct permissions>"
    static QString accessContextText(const UserSession& session);
    // "warehouse_" + FNV-1a over the UTF-16 code units of accessContextText.
    static QString accessContextKey(const UserSession& session);

private:
    std::shared_ptr<SecureStore> m_secureStore;
    std::shared_ptr<Clock> m_clock;
    CachePurger m_purger;
};

} // namespace talvo
