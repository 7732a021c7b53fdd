#include "OfflineCacheStore.h"

#include "core/Fnv1a.h"
#include "core/JsonLimits.h"
#include "offline/OfflineRules.h"
#include "offline/RecordDirectory.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <exception>
#include <stdexcept>

namespace talvo {

using namespace std::chrono_literals;

namespace {

constexpr auto maximumAge = std::chrono::days{30};
constexpr qint64 maximumTotalSize = 52'428'800;
constexpr qint64 pruneTarget = 41'943'040;
// A record holds at most one answer body (8 MiB) in base64 plus its small keys.
constexpr qint64 maximumRecordSize = 12 * 1024 * 1024;
// Enough for the routing keys of almost every record; longer prefixes fall back to a full parse.
constexpr qint64 prefixReadSize = 1024;

// A JSON value as text the way the records are compared: strings as they are, anything else as its JSON form.
QString jsonAsText(const nlohmann::json& value)
{
    if (value.is_string()) {
        return QString::fromStdString(value.get_ref<const std::string&>());
    }
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString memberAsText(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? QString() : jsonAsText(*it);
}

// The four keys that decide whether a record belongs to a scope and which URL it answers. They come first in
// every record this store writes, so they can be read without decoding the body.
struct RoutingKeys
{
    bool schemaIsOne = false;
    QString nameSpace;
    QString scopeHash;
    QString requestUrl;
};

// Stops the SAX parse after "request_url"; anything that is not the store's own key order leaves it undecided.
class PrefixReader
{
public:
    bool decided = false;
    std::int64_t schemaVersion = 0;
    std::string values[3];

    bool null() { return fail(); }
    bool boolean(bool) { return fail(); }
    bool number_integer(std::int64_t value) { return number(value); }
    bool number_unsigned(std::uint64_t value)
    {
        return value > std::uint64_t(INT64_MAX) ? fail() : number(std::int64_t(value));
    }
    bool number_float(double, const std::string&) { return fail(); }
    bool string(std::string& value)
    {
        if (m_depth != 1 || m_expected < 1 || m_expected > 3 || !m_haveKey) {
            return fail();
        }
        values[m_expected - 1] = std::move(value);
        m_haveKey = false;
        ++m_expected;
        if (m_expected == 4) {
            decided = true;
            return false; // the rest of the file is not needed
        }
        return true;
    }
    bool binary(nlohmann::json::binary_t&) { return fail(); }
    bool start_object(std::size_t)
    {
        if (m_depth != 0) {
            return fail();
        }
        ++m_depth;
        return true;
    }
    bool key(std::string& name)
    {
        static const char* const order[] = {"schema_version", "namespace", "scope_hash", "request_url"};
        if (m_depth != 1 || m_expected > 3 || name != order[m_expected]) {
            return fail();
        }
        m_haveKey = true;
        return true;
    }
    bool end_object() { return fail(); }
    bool start_array(std::size_t) { return fail(); }
    bool end_array() { return fail(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return fail(); }

private:
    bool number(std::int64_t value)
    {
        if (m_depth != 1 || m_expected != 0 || !m_haveKey) {
            return fail();
        }
        schemaVersion = value;
        m_haveKey = false;
        ++m_expected;
        return true;
    }
    bool fail() { return false; }

    int m_depth = 0;
    int m_expected = 0;
    bool m_haveKey = false;
};

std::optional<RoutingKeys> routingKeysOf(const nlohmann::json& record)
{
    if (!record.is_object()) {
        return std::nullopt;
    }
    RoutingKeys keys;
    const auto schema = record.find("schema_version");
    keys.schemaIsOne = schema != record.end() && schema->is_number() && *schema == 1;
    keys.nameSpace = memberAsText(record, "namespace");
    keys.scopeHash = memberAsText(record, "scope_hash");
    keys.requestUrl = memberAsText(record, "request_url");
    return keys;
}

// Reads a record's routing keys, from the file's first bytes when it has the store's own layout, otherwise
// from the whole decoded file. Nothing when the file cannot be read or is not a JSON object. The body after
// the routing keys is not read, so a record cut short inside its body still counts by its keys; readEntry
// deletes such a record anyway when it meets it.
std::optional<RoutingKeys> readRoutingKeys(const QString& path)
{
    const auto head = RecordDirectory::readHead(path, prefixReadSize);
    if (!head) {
        return std::nullopt;
    }
    PrefixReader reader;
    nlohmann::json::sax_parse(head->constBegin(), head->constEnd(), &reader, nlohmann::json::input_format_t::json,
                              false);
    if (reader.decided) {
        RoutingKeys keys;
        keys.schemaIsOne = reader.schemaVersion == 1;
        keys.nameSpace = QString::fromStdString(reader.values[0]);
        keys.scopeHash = QString::fromStdString(reader.values[1]);
        keys.requestUrl = QString::fromStdString(reader.values[2]);
        return keys;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray whole = file.readAll();
    if (file.error() != QFileDevice::NoError || !jsonNestingWithin(whole)) {
        return std::nullopt;
    }
    const auto record = nlohmann::json::parse(whole.constBegin(), whole.constEnd(), nullptr, false);
    if (record.is_discarded()) {
        return std::nullopt;
    }
    return routingKeysOf(record);
}

} // namespace

class OfflineCacheStore::Private
{
public:
    QString nameSpace;
    ScopeKeySource scopeKeySource;
    std::shared_ptr<Clock> clock;
    std::optional<QString> configuredDirectory;
    bool directoryResolved = false;
    bool directoryCreated = false;
    QString directory;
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

    const QString& resolveDirectory()
    {
        if (!directoryResolved) {
            directoryResolved = true;
            if (configuredDirectory) {
                directory = *configuredDirectory;
            } else {
                const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
                directory = base.isEmpty() ? QString() : base + QStringLiteral("/talvo_offline_read");
            }
        }
        return directory;
    }

    bool ensureDirectory()
    {
        if (resolveDirectory().isEmpty()) {
            return false;
        }
        if (!directoryCreated) {
            directoryCreated = QDir().mkpath(directory) && QFileInfo(directory).isDir();
        }
        return directoryCreated;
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

    QString recordPath(const QString& scope, const QString& url)
    {
        const QString entryKey = scopeHash(nameSpace + QLatin1Char('|') + scope + QLatin1Char('|') + url);
        return resolveDirectory() + QLatin1Char('/') + nameSpace + QLatin1Char('_') + entryKey +
               QStringLiteral(".json");
    }

    void writeRecord(const QString& path, const QByteArray& text)
    {
        if (!ensureDirectory()) {
            return;
        }
        const QString temporary = path + QStringLiteral(".tmp");
        if (!RecordDirectory::writeDurably(temporary, text) || !RecordDirectory::replace(temporary, path)) {
            RecordDirectory::remove(temporary);
            return;
        }
        pruneNow();
    }

    // Writes the queued saves one after the other, oldest first, until none is left; only one drain runs at a
    // time. The scope key is asked inside the queue, so a save that was called before an invalidation is always
    // finished before that invalidation scans, even when the secure store answers slowly. Each save's body
    // leaves the queue when its turn comes and is freed once written.
    static QCoro::Task<void> drainWrites(QPointer<OfflineCacheStore> store)
    {
        while (store && !store->d->pending.empty()) {
            PendingWrite write = std::move(store->d->pending.front());
            store->d->pending.pop_front();
            try {
                const auto key = co_await store->d->currentScopeKey();
                if (store && key && (!write.scopeKey || *write.scopeKey == *key)) {
                    Private& self = *store->d;
                    const QString scope = self.scopeHashOf(*key);
                    self.writeRecord(self.recordPath(scope, write.url),
                                     self.recordText(scope, write.url, write.body, write.statusCode, write.headers,
                                                     write.savedAt));
                }
            } catch (...) {
                // A failed write only means that nothing is cached; the queue goes on.
            }
            if (!store) {
                co_return;
            }
            store->d->settled = write.ticket;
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
            co_await qCoro(store.data(), &OfflineCacheStore::writeSettled);
        }
    }

    QByteArray recordText(const QString& scope, const QString& url, const QByteArray& body, int statusCode,
                          const HttpHeaders& headers, UtcTime savedAt) const
    {
        nlohmann::ordered_json record;
        record["schema_version"] = 1;
        record["namespace"] = nameSpace.toStdString();
        record["scope_hash"] = scope.toStdString();
        record["request_url"] = url.toStdString();
        record["saved_at"] = formatIsoUtc(savedAt).toStdString();
        record["status_code"] = statusCode;
        record["headers"] = nlohmann::ordered_json::object();
        if (hasHeader(headers, "content-type")) {
            record["headers"]["content-type"] = headerValue(headers, "content-type").toStdString();
        }
        record["body_base64"] = body.toBase64().toStdString();
        // Header values are raw bytes from the network; bytes that are not UTF-8 must not fail the save.
        return QByteArray::fromStdString(record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }

    void pruneNow()
    {
        // Modification time and size come with every listing: metadata kept from an earlier one could belong
        // to another file that has since taken the same name and inode.
        auto listed = RecordDirectory::listRecords(resolveDirectory(), true);
        if (!listed) {
            return;
        }
        const UtcTime oldest = clock->now() - maximumAge;
        std::vector<RecordDirectory::Entry> kept;
        kept.reserve(listed->size());
        qint64 total = 0;
        for (RecordDirectory::Entry& entry : *listed) {
            if (entry.modified < oldest) {
                RecordDirectory::remove(entry.path);
                continue;
            }
            total += entry.size;
            kept.push_back(std::move(entry));
        }
        if (total <= maximumTotalSize) {
            return;
        }
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.modified < b.modified; });
        for (const RecordDirectory::Entry& entry : kept) {
            if (total <= pruneTarget) {
                break;
            }
            if (RecordDirectory::remove(entry.path)) {
                total -= entry.size;
            }
        }
    }

    std::optional<CachedResponse> decodeRecord(const QByteArray& bytes, const QString& scope, const QString& url)
    {
        if (!jsonNestingWithin(bytes)) {
            return std::nullopt;
        }
        const auto record = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        const auto keys = record.is_discarded() ? std::nullopt : routingKeysOf(record);
        if (!keys || !keys->schemaIsOne || keys->scopeHash != scope || keys->requestUrl != url) {
            return std::nullopt;
        }
        const auto savedAt = parseIsoTime(memberAsText(record, "saved_at"));
        if (!savedAt) {
            return std::nullopt;
        }
        const auto limit = std::min<std::chrono::seconds>(offline::retentionWindow(QUrl(url).path().toLower()),
                                                          std::chrono::duration_cast<std::chrono::seconds>(maximumAge));
        if (clock->now() - *savedAt > limit) {
            return std::nullopt;
        }

        CachedResponse response;
        response.savedAt = *savedAt;
        if (const auto status = record.find("status_code"); status != record.end()) {
            bool ok = false;
            const int code = jsonAsText(*status).toInt(&ok);
            response.statusCode = ok ? code : 200;
        }
        if (const auto headers = record.find("headers"); headers != record.end() && headers->is_object()) {
            for (const auto& [name, value] : headers->items()) {
                response.headers.append({QByteArray::fromStdString(name), jsonAsText(value).toUtf8()});
            }
        }
        if (const auto body = record.find("body_base64"); body != record.end()) {
            if (!body->is_string()) {
                return std::nullopt;
            }
            const auto& text = body->get_ref<const std::string&>();
            auto decoded =
                QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                               QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                return std::nullopt;
            }
            response.body = std::move(*decoded);
        }
        return response;
    }
};

OfflineCacheStore::OfflineCacheStore(QString nameSpace, ScopeKeySource scopeKeySource, std::shared_ptr<Clock> clock,
                                     std::optional<QString> directory, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->nameSpace = std::move(nameSpace);
    d->scopeKeySource = std::move(scopeKeySource);
    d->clock = clock ? std::move(clock) : Clock::system();
    d->configuredDirectory = std::move(directory);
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
    return d->resolveDirectory();
}

QCoro::Task<std::optional<CachedResponse>> OfflineCacheStore::readEntry(QString url)
{
    const auto key = co_await d->currentScopeKey();
    if (!key || d->resolveDirectory().isEmpty()) {
        co_return std::nullopt;
    }
    const QString scope = d->scopeHashOf(*key);
    const QString path = d->recordPath(scope, url);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        co_return std::nullopt;
    }
    std::optional<CachedResponse> response;
    try {
        QFile file(path);
        // Only a plain file of plausible size is read: a link or a device planted under a record's name could
        // lead the read anywhere, or never end.
        if (info.isSymLink() || !info.isFile() || info.size() > maximumRecordSize) {
            RecordDirectory::remove(path);
            co_return std::nullopt;
        }
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (file.error() == QFileDevice::NoError) {
                response = d->decodeRecord(bytes, scope, url);
            }
        }
    } catch (...) {
        response.reset();
    }
    if (!response) {
        RecordDirectory::remove(path);
    }
    co_return response;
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

QCoro::Task<void> OfflineCacheStore::removeEntry(QString url)
{
    const auto key = co_await d->currentScopeKey();
    if (!key || d->resolveDirectory().isEmpty()) {
        co_return;
    }
    RecordDirectory::remove(d->recordPath(d->scopeHashOf(*key), url));
}

QCoro::Task<void> OfflineCacheStore::invalidateAfterWrite(QString writtenUrl)
{
    const QStringList written = offline::roleSegments(writtenUrl);
    if (written.isEmpty() || !offline::isInvalidatingWrite(written)) {
        co_return;
    }
    co_await Private::settledUpTo(QPointer<OfflineCacheStore>(this), d->queued);
    const auto key = co_await d->currentScopeKey();
    if (!key) {
        co_return;
    }
    const QString scope = d->scopeHashOf(*key);
    const auto listed = RecordDirectory::listRecords(d->resolveDirectory(), false);
    if (!listed) {
        co_return;
    }
    for (const RecordDirectory::Entry& entry : *listed) {
        try {
            const auto keys = readRoutingKeys(entry.path);
            if (!keys || !keys->schemaIsOne || keys->nameSpace != d->nameSpace || keys->scopeHash != scope) {
                continue;
            }
            const QUrl cachedUrl(keys->requestUrl, QUrl::StrictMode);
            if (!cachedUrl.isValid()) {
                continue;
            }
            const QStringList cached = offline::roleSegmentsOfPath(cachedUrl.path());
            if (!cached.isEmpty() && offline::isInvalidatedBy(written, cached)) {
                RecordDirectory::remove(entry.path);
            }
        } catch (...) {
            // One unreadable record never stops the scan.
        }
    }
}

QCoro::Task<void> OfflineCacheStore::purgeScope(QString scopeKey)
{
    if (scopeKey.isEmpty()) {
        co_return;
    }
    const QString scope = d->scopeHashOf(scopeKey);
    const auto listed = RecordDirectory::listRecords(d->resolveDirectory(), false);
    if (!listed) {
        co_return;
    }
    for (const RecordDirectory::Entry& entry : *listed) {
        try {
            const auto keys = readRoutingKeys(entry.path);
            if (keys && keys->scopeHash == scope) {
                RecordDirectory::remove(entry.path);
            }
        } catch (...) {
        }
    }
}

QCoro::Task<void> OfflineCacheStore::prune()
{
    try {
        d->pruneNow();
    } catch (...) {
    }
    co_return;
}

} // namespace talvo
