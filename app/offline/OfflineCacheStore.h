#pragma once

#include "core/Clock.h"
#include "core/HttpMessage.h"
#include "offline/RecordFormat.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvo {

// Yields the current access token (the scope key); nothing or an empty text means there is no scope.
using ScopeKeySource = std::function<QCoro::Task<std::optional<QString>>()>;

// Last successful answers of cacheable reads on disk, one record file per request URL, partitioned by the
// hash of the access token. No operation reports a failure to its caller.
class OfflineCacheStore : public QObject
{
    Q_OBJECT

public:
    // directory: where the records live; by default the user's application-support directory
    // plus "talvo_offline_read".
    OfflineCacheStore(QString nameSpace, ScopeKeySource scopeKeySource, std::shared_ptr<Clock> clock = Clock::system(),
                      std::optional<QString> directory = std::nullopt, QObject* parent = nullptr);
    ~OfflineCacheStore() override;

    QCoro::Task<std::optional<CachedResponse>> readEntry(QString url);
    // Completes when the queued write, including its prune, has finished. scopeKey: the scope key of the
    // session whose request brought the answer; the write is dropped unless that is still the current scope
    // key when the write runs, so a late answer never lands in the next session's scope. Without one, the
    // answer belongs to whatever scope is current when the write runs.
    QCoro::Task<void> saveEntry(QString url, QByteArray body, int statusCode, HttpHeaders headers,
                                std::optional<QString> scopeKey = std::nullopt);
    // scopeKey, as for saveEntry: nothing is done unless that is still the current scope key, so a late answer of
    // an ended session never touches the next session's records.
    QCoro::Task<void> removeEntry(QString url, std::optional<QString> scopeKey = std::nullopt);
    QCoro::Task<void> invalidateAfterWrite(QString writtenUrl, std::optional<QString> scopeKey = std::nullopt);
    QCoro::Task<void> purgeScope(QString scopeKey);
    QCoro::Task<void> prune();

    QString nameSpace() const;
    // "Now" for record ages; the offline client uses it too, so a test moves one clock for both.
    std::shared_ptr<Clock> clock() const;
    // The resolved directory, or empty when the platform cannot supply one.
    QString directory();
    // Saves queued and not yet written (the queue holds each body only until its write).
    int pendingWrites() const;

signals:
    // A queued write has been done or dropped.
    void writeSettled();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace talvo
