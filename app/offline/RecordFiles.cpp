/*
 * Keeps one namespace's cache records as JSON files in one directory. A write goes to a ".tmp"
 * sibling that is flushed and renamed over the record, followed by a prune by age and total size.
 * m_known holds each record's routing keys with the file status they were read from. write fills
 * it through remember(), removeWhere() reparses only files whose status changed, and removals made
 * here drop the path from it.
 */
#include "RecordFiles.h"

#include "core/Fnv1a.h"
#include "offline/OfflineRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace talvo {

namespace {

// 50 MiB (50 × 1024 × 1024) triggers a size prune, which deletes down to 40 MiB (41943040),
// leaving room before the cap is crossed again.
constexpr qint64 maximumTotalSize = 52'428'800;
constexpr qint64 pruneTarget = 41'943'040;
// A record holds at most one answer body (8 MiB) in base64 plus its small keys.
constexpr qint64 maximumRecordSize = 12 * 1024 * 1024;

} // namespace

RecordFiles::RecordFiles(QString nameSpace, QString directory)
    : m_nameSpace(std::move(nameSpace)), m_directory(std::move(directory))
{
}

QString RecordFiles::recordPath(const QString& scope, const QString& url) const
{
    const QString entryKey = scopeHash(m_nameSpace + QLatin1Char('|') + scope + QLatin1Char('|') + url);
    return m_directory + QLatin1Char('/') + m_nameSpace + QLatin1Char('_') + entryKey + QStringLiteral(".json");
}

bool RecordFiles::ensureDirectory()
{
    if (m_directory.isEmpty()) {
        return false;
    }
    if (!m_directoryCreated) {
        m_directoryCreated = QDir().mkpath(m_directory) && QFileInfo(m_directory).isDir();
    }
    return m_directoryCreated;
}

RecordFiles::Known RecordFiles::knownFrom(RecordDirectory::Entry file, RoutingKeys keys)
{
    const QUrl url(keys.requestUrl, QUrl::StrictMode);
    QStringList segments = url.isValid() ? offline::roleSegmentsOfPath(url.path()) : QStringList();
    return Known{std::move(file), std::move(keys), std::move(segments)};
}

void RecordFiles::remember(const QString& path, const RoutingKeys& keys)
{
    // If the file is gone or is no longer a plain file, its entry is dropped instead of kept
    // stale.
    if (std::optional<RecordDirectory::Entry> status = RecordDirectory::status(path)) {
        m_known.insert_or_assign(path, knownFrom(std::move(*status), keys));
    } else {
        m_known.erase(path);
    }
}

void RecordFiles::forget(const QString& path)
{
    m_known.erase(path);
}

void RecordFiles::write(const QString& path, const QByteArray& text, const RoutingKeys& keys, UtcTime now)
{
    if (!ensureDirectory()) {
        return;
    }
    const QString temporary = path + QStringLiteral(".tmp");
    // On failure whatever sits at path no longer matches the remembered keys, so they are dropped
    // along with the temporary.
    if (!RecordDirectory::writeDurably(temporary, text) || !RecordDirectory::replace(temporary, path)) {
        RecordDirectory::remove(temporary);
        forget(path);
        return;
    }
    remember(path, keys);
    prune(now);
}

std::optional<QByteArray> RecordFiles::read(const QString& path)
{
    if (m_directory.isEmpty()) {
        return std::nullopt;
    }
    const QFileInfo info(path);
    // exists() follows links, so a dangling link reports false; the isSymLink test lets it reach
    // the deletion below.
    if (!info.exists() && !info.isSymLink()) {
        return std::nullopt;
    }
    // Only a plain file of plausible size is read: a link or a device planted under a record's name could lead
    // the read anywhere, or never end.
    if (info.isSymLink() || !info.isFile() || info.size() > maximumRecordSize) {
        remove(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

void RecordFiles::remove(const QString& path)
{
    RecordDirectory::remove(path);
    forget(path);
}

void RecordFiles::removeWhere(const std::function<bool(const RoutingKeys&, const QStringList&)>& doomed)
{
    auto listed = RecordDirectory::listRecords(m_directory, true);
    if (!listed) {
        return;
    }
    // Each scan gets a new number; entries still carrying an older one after the loop were not in
    // this listing.
    const quint64 listing = ++m_listings;
    for (RecordDirectory::Entry& entry : *listed) {
        try {
            auto it = m_known.find(entry.path);
            // Keys are reused only when inode, change time, modification time and size all match;
            // a file whose keys cannot be read leaves memory but stays on disk.
            if (it == m_known.end() || !it->second.file.sameFileAs(entry)) {
                std::optional<RoutingKeys> keys = RecordFormat::readRoutingKeys(entry.path);
                if (!keys) {
                    if (it != m_known.end()) {
                        m_known.erase(it);
                    }
                    continue;
                }
                // The path is copied first because entry itself is moved into knownFrom in the
                // same call.
                QString path = entry.path;
                it = m_known.insert_or_assign(std::move(path), knownFrom(std::move(entry), std::move(*keys))).first;
            }
            if (doomed(it->second.keys, it->second.roleSegments)) {
                RecordDirectory::remove(it->first);
                m_known.erase(it);
                continue;
            }
            // A record whose handling threw is not stamped and so leaves memory with the sweep
            // below.
            it->second.listing = listing;
        } catch (...) {
            // One unreadable record never stops the scan.
        }
    }
    // Files that are gone leave the memory with this listing.
    std::erase_if(m_known, [listing](const auto& item) { return item.second.listing != listing; });
}

void RecordFiles::prune(UtcTime now)
{
    // Modification time and size come with every listing: metadata kept from an earlier one could belong to
    // another file that has since taken the same name.
    auto listed = RecordDirectory::listRecords(m_directory, true);
    if (!listed) {
        return;
    }
    const UtcTime oldest = now - maximumAge;
    std::vector<RecordDirectory::Entry> kept;
    kept.reserve(listed->size());
    qint64 total = 0;
    for (RecordDirectory::Entry& entry : *listed) {
        // Age comes from the file's modification time: anything older than now minus 30 days is
        // removed whatever the total.
        if (entry.modified < oldest) {
            remove(entry.path);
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
        // A file that cannot be removed keeps counting toward the total, so the loop moves on to
        // the next oldest.
        if (RecordDirectory::remove(entry.path)) {
            forget(entry.path);
            total -= entry.size;
        }
    }
}

} // namespace talvo
