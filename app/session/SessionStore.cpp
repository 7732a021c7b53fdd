#include "SessionStore.h"

#include "core/Fnv1a.h"
#include "core/IsoTime.h"
#include "core/JsonLimits.h"
#include "offline/OfflineCacheStore.h"
#include "service/JsonRules.h"
#include "service/JsonTypeError.h"
#include "session/SessionWriteLock.h"

#include <algorithm>

namespace talvo {

namespace {

QCoro::Task<void> purgeWarehouseCache(ScopeKeySource scopeKeySource, QString token)
{
    OfflineCacheStore cache(QStringLiteral("warehouse"), std::move(scopeKeySource));
    co_await cache.purgeScope(std::move(token));
}

QCoro::Task<std::optional<QString>> readTokenFrom(std::shared_ptr<SecureStore> secureStore)
{
    co_return co_await secureStore->read(SessionStore::tokenKey);
}

} // namespace

SessionStore::SessionStore(std::shared_ptr<SecureStore> secureStore, std::shared_ptr<Clock> clock, CachePurger purger)
    : m_secureStore(std::move(secureStore)), m_clock(std::move(clock)), m_purger(std::move(purger))
{
    if (!m_purger) {
        m_purger = [this](QString token) { return purgeWarehouseCache(tokenSource(), std::move(token)); };
    }
}

QCoro::Task<std::optional<QString>> SessionStore::readToken()
{
    co_return co_await m_secureStore->read(tokenKey);
}

QCoro::Task<void> SessionStore::writeToken(QString token)
{
    co_await m_secureStore->write(tokenKey, token);
}

QCoro::Task<void> SessionStore::saveSnapshot(ordered_json answer, QString token)
{
    if (!answer.is_object()) {
        throw JsonTypeError(QStringLiteral("a session snapshot must be an object"));
    }
    answer["token"] = token.toStdString();
    co_await m_secureStore->write(snapshotKey, QString::fromStdString(answer.dump()));
    co_await m_secureStore->write(snapshotSavedAtKey, formatIsoUtc(m_clock->now()));
    co_await m_secureStore->write(accessContextStoreKey, accessContextKey(parseUserSession(answer)));
}

QCoro::Task<std::optional<UserSession>> SessionStore::readSnapshotSession(QString token)
{
    try {
        const std::optional<QString> snapshotText = co_await m_secureStore->read(snapshotKey);
        const std::optional<QString> savedAtText = co_await m_secureStore->read(snapshotSavedAtKey);
        if (!snapshotText || !savedAtText) {
            co_return std::nullopt;
        }
        const std::optional<UtcTime> savedAt = parseIsoTime(*savedAtText);
        if (!savedAt) {
            co_return std::nullopt;
        }
        const auto age = m_clock->now() - *savedAt;
        if (age < std::chrono::microseconds(0) || age > snapshotMaxAge) {
            co_return std::nullopt;
        }
        const std::string text = snapshotText->toStdString();
        if (!jsonNestingWithin(text)) {
            co_return std::nullopt;
        }
        ordered_json snapshot = ordered_json::parse(text, nullptr, false);
        if (snapshot.is_discarded() || !snapshot.is_object() || jsonText(snapshot, "token") != token) {
            co_return std::nullopt;
        }
        snapshot["token"] = token.toStdString();
        co_return parseUserSession(snapshot);
    } catch (...) {
        // A snapshot that cannot be read only means that start-up has to ask the service.
        co_return std::nullopt;
    }
}

QCoro::Task<void> SessionStore::checkAccessContext(QString token, UserSession session)
{
    const std::optional<QString> stored = co_await m_secureStore->read(accessContextStoreKey);
    if (stored && *stored != accessContextKey(session)) {
        co_await purgeCacheScope(token);
    }
}

QCoro::Task<void> SessionStore::clearStoredSession(QString token)
{
    const SessionWriteLock::Guard writing = co_await SessionWriteLock::acquire();
    // A sign-out or rejection that ends late must not erase a sign-in that happened meanwhile.
    const std::optional<QString> stored = co_await m_secureStore->read(tokenKey);
    const bool replaced = !token.isEmpty() && stored && !stored->isEmpty() && *stored != token;
    if (!replaced) {
        // The token goes before the purge: the cache drops every save of a session that is no longer the
        // stored one, so nothing of this session can land in its scope after the purge.
        co_await m_secureStore->remove(tokenKey);
    }
    if (!token.isEmpty()) {
        co_await purgeCacheScope(token);
    }
    if (replaced) {
        co_return;
    }
    for (const QString& key : {snapshotKey, snapshotSavedAtKey, accessContextStoreKey}) {
        co_await m_secureStore->remove(key);
    }
    co_await deleteVerifiedLocation();
}

QCoro::Task<void> SessionStore::deleteVerifiedLocation()
{
    try {
        co_await m_secureStore->remove(verifiedLocationKey);
    } catch (...) {
        // The location gate checks its record's token anyway, so a record left behind is never trusted.
    }
}

TokenSource SessionStore::tokenSource()
{
    // Services keep the source past the store's own end (a request in flight when the window closes), so it
    // holds the secure store itself rather than this store.
    return [secureStore = m_secureStore] { return readTokenFrom(secureStore); };
}

QCoro::Task<void> SessionStore::purgeCacheScope(QString token)
{
    try {
        co_await m_purger(std::move(token));
    } catch (...) {
        // Stale cache files of a token only cost disk space; the cache's own limits remove them later.
    }
}

UserSession SessionStore::parseUserSession(const ordered_json& answer)
{
    return UserSession::parse(answer);
}

QString SessionStore::accessContextText(const UserSession& session)
{
    QStringList permissions;
    for (const QString& permission : session.permissions) {
        if (!permissions.contains(permission)) {
            permissions.append(permission);
        }
    }
    // QString orders by UTF-16 code units, which is the order the fingerprint is defined in.
    std::sort(permissions.begin(), permissions.end());
    QStringList parts{QStringLiteral("warehouse"), QString::number(session.approvedWarehouseId().value_or(0)),
                      QString::number(session.userId),
                      session.permissionsAuthoritative ? QStringLiteral("authoritative")
                                                       : QStringLiteral("unverified")};
    parts += permissions;
    return parts.join(u'|');
}

QString SessionStore::accessContextKey(const UserSession& session)
{
    return QStringLiteral("warehouse_") + hex16(fnv1a64Utf16(accessContextText(session)));
}

} // namespace talvo
