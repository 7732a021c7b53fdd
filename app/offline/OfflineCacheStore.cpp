#include "OfflineCacheStore.h"

#include "core/Fnv1a.h"
#include "core/SignalWait.h"
#include "offline/OfflineRules.h"
#include "offline/RecordFiles.h"

#include <QCoroFuture>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <deque>

namespace talvo {

using namespace std::chrono_literals;

namespace {

// Every cache file operation of the process runs here, one at a time in the order it was asked for, so the UI
// thread never waits on the disk and two operations never touch the records at once.
QThreadPool& fileThread()
{
    // Never destroyed: the process may end with a write in flight, which the record format survives, while a
    // pool destroyed among the other statics would wait for it after the application object is gone.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(1);
        // The thread is kept between bursts of cache work instead of being started again for each.
        created->setExpiryTimeout(-1);
        return created;
    }();
    return *pool;
}

QString defaultDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/talvo_offline_read");
}

} // namespace

class OfflineCacheStore::Private
{
public:
    QString nameSpace;
    ScopeKeySource scopeKeySource;
    std::shared_ptr<Clock> clock;
    // Shared with the file operations in flight, which may outlive the store.
    std::shared_ptr<RecordFiles> files;
    struct PendingWrite
    {
        quint64 ticket = 0;
        QString url;
        QByteArray body;
        int statusCode = 200;
        HttpHeaders headers;
        UtcTime savedAt;
        std::optional<QString> scopeKey;
    };
    // Saves not yet written, oldest first; tickets count every save ever queued.
    std::deque<PendingWrite> pending;
    quint64 queued = 0;
    quint64 settled = 0;
    bool draining = false;

    // Runs job(files) on the file thread; the result comes back to the caller's thread. Callers keep the future
    // in a variable and await that: GCC 12 mishandles a lambda built inside the awaited expression itself.
    template <typename Job>
    auto onFileThread(Job job) -> QFuture<decltype(job(std::declval<RecordFiles&>()))>
    {
        return QtConcurrent::run(&fileThread(), [files = files, job = std::move(job)]() mutable { return job(*files); });
    }

    QCoro::Task<std::optional<QString>> currentScopeKey()
    {
        try {
            std::optional<QString> key = co_await scopeKeySource();
            if (key && !key->isEmpty()) {
                co_return key;
            }
        } catch (...) {
            // A secure store that cannot answer means no scope, never a failure of the cache.
        }
        co_return std::nullopt;
    }

    QString scopeHashOf(const QString& scopeKey) const { return scopeHash(nameSpace + QLatin1Char('|') + scopeKey); }

    // Writes the queued saves one after the other, oldest first, until none is left; only one drain runs at a
    // time. The scope key is asked inside the queue, so a save that was called before an invalidation is always
    // finished before that invalidation scans, even when the secure store answers slowly. Each save's body
    // leaves the queue when its turn comes and is freed once written.
    static QCoro::Task<void> drainWrites(QPointer<OfflineCacheStore> store)
    {
        while (store && !store->d->pending.empty()) {
            PendingWrite write = std::move(store->d->pending.front());
            store->d->pending.pop_front();
            const quint64 ticket = write.ticket;
            try {
                const auto key = co_await store->d->currentScopeKey();
                if (store && key && (!write.scopeKey || *write.scopeKey == *key)) {
                    Private& self = *store->d;
                    const QString scope = self.scopeHashOf(*key);
                    const RoutingKeys keys{true, self.nameSpace, scope, write.url};
                    const UtcTime now = self.clock->now();
                    const QFuture<void> written = self.onFileThread([write = std::move(write), keys, now](RecordFiles& files) mutable {
                        try {
                            QByteArray text = RecordFormat::encode(keys.nameSpace, keys.scopeHash, keys.requestUrl,
                                                                   write.body, write.statusCode, write.headers,
                                                                   write.savedAt);
                            // The body goes before the write completes, not whenever the job itself is freed.
                            write.body = QByteArray();
                            files.write(files.recordPath(keys.scopeHash, keys.requestUrl), text, keys, now);
                        } catch (...) {
                        }
                        write.body = QByteArray();
                    });
                    co_await written;
                }
            } catch (...) {
                // A failed write only means that nothing is cached; the queue goes on.
            }
            if (!store) {
                co_return;
            }
            store->d->settled = ticket;
            emit store->writeSettled();
        }
        if (store) {
            store->d->draining = false;
        }
    }

    // Completes once every save up to the ticket has been written or dropped.
    static QCoro::Task<void> settledUpTo(QPointer<OfflineCacheStore> store, quint64 ticket)
    {
        while (store && store->d->settled < ticket) {
            co_await nextSignal(store.data(), &OfflineCacheStore::writeSettled);
        }
    }
};

OfflineCacheStore::OfflineCacheStore(QString nameSpace, ScopeKeySource scopeKeySource, std::shared_ptr<Clock> clock,
                                     std::optional<QString> directory, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->nameSpace = std::move(nameSpace);
    d->scopeKeySource = std::move(scopeKeySource);
    d->clock = clock ? std::move(clock) : Clock::system();
    d->files = std::make_shared<RecordFiles>(d->nameSpace, directory ? *directory : defaultDirectory());
}

OfflineCacheStore::~OfflineCacheStore() = default;

QString OfflineCacheStore::nameSpace() const
{
    return d->nameSpace;
}

std::shared_ptr<Clock> OfflineCacheStore::clock() const
{
    return d->clock;
}

QString OfflineCacheStore::directory()
{
    return d->files->directory();
}

QCoro::Task<std::optional<CachedResponse>> OfflineCacheStore::readEntry(QString url)
{
    const auto key = co_await d->currentScopeKey();
    if (!key || d->files->directory().isEmpty()) {
        co_return std::nullopt;
    }
    const QString scope = d->scopeHashOf(*key);
    const UtcTime now = d->clock->now();
    const auto maxAge =
        std::min<std::chrono::seconds>(offline::retentionWindow(QUrl(url).path().toLower()), RecordFiles::maximumAge);
    const QFuture<std::optional<CachedResponse>> read = d->onFileThread([scope, url, now, maxAge](RecordFiles& files) {
        const QString path = files.recordPath(scope, url);
        std::optional<CachedResponse> response;
        try {
            if (const std::optional<QByteArray> bytes = files.read(path)) {
                response = RecordFormat::decode(*bytes, scope, url, now, maxAge);
            } else {
                return response;
            }
        } catch (...) {
            response.reset();
        }
        if (!response) {
            files.remove(path);
        }
        return response;
    });
    co_return co_await read;
}

QCoro::Task<void> OfflineCacheStore::saveEntry(QString url, QByteArray body, int statusCode, HttpHeaders headers,
                                             std::optional<QString> scopeKey)
{
    const quint64 ticket = ++d->queued;
    d->pending.push_back(Private::PendingWrite{ticket, std::move(url), std::move(body), statusCode, std::move(headers),
                                               d->clock->now(), std::move(scopeKey)});
    const QPointer<OfflineCacheStore> self(this);
    if (!d->draining) {
        d->draining = true;
        Private::drainWrites(self);
    }
    co_await Private::settledUpTo(self, ticket);
}

int OfflineCacheStore::pendingWrites() const
{
    return int(d->pending.size());
}

QCoro::Task<void> OfflineCacheStore::removeEntry(QString url, std::optional<QString> scopeKey)
{
    const auto key = co_await d->currentScopeKey();
    if (!key || (scopeKey && *scopeKey != *key) || d->files->directory().isEmpty()) {
        co_return;
    }
    const QString scope = d->scopeHashOf(*key);
    const QFuture<void> removed =
        d->onFileThread([scope, url](RecordFiles& files) { files.remove(files.recordPath(scope, url)); });
    co_await removed;
}

QCoro::Task<void> OfflineCacheStore::invalidateAfterWrite(QString writtenUrl, std::optional<QString> scopeKey)
{
    const QStringList written = offline::roleSegments(writtenUrl);
    if (written.isEmpty() || !offline::isInvalidatingWrite(written)) {
        co_return;
    }
    co_await Private::settledUpTo(QPointer<OfflineCacheStore>(this), d->queued);
    const auto key = co_await d->currentScopeKey();
    if (!key || (scopeKey && *scopeKey != *key)) {
        co_return;
    }
    const QString scope = d->scopeHashOf(*key);
    const QFuture<void> scanned = d->onFileThread([written, scope, nameSpace = d->nameSpace](RecordFiles& files) {
        files.removeWhere([&](const RoutingKeys& keys, const QStringList& cached) {
            if (!keys.schemaIsOne || keys.nameSpace != nameSpace || keys.scopeHash != scope) {
                return false;
            }
            return !cached.isEmpty() && offline::isInvalidatedBy(written, cached);
        });
    });
    co_await scanned;
}

QCoro::Task<void> OfflineCacheStore::purgeScope(QString scopeKey)
{
    if (scopeKey.isEmpty()) {
        co_return;
    }
    const QString scope = d->scopeHashOf(scopeKey);
    const QFuture<void> purged = d->onFileThread([scope](RecordFiles& files) {
        files.removeWhere([&](const RoutingKeys& keys, const QStringList&) { return keys.scopeHash == scope; });
    });
    co_await purged;
}

QCoro::Task<void> OfflineCacheStore::prune()
{
    const UtcTime now = d->clock->now();
    const QFuture<void> pruned = d->onFileThread([now](RecordFiles& files) {
        try {
            files.prune(now);
        } catch (...) {
        }
    });
    co_await pruned;
}

} // namespace talvo
