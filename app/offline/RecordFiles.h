#pragma once

#include "core/UtcTime.h"
#include "offline/RecordDirectory.h"
#include "offline/RecordFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <unordered_map>

namespace talvo {

// The offline cache's records on disk: every file operation of one store, and the routing keys of its records
// kept in memory so a scan does not open thousands of files. Not thread-safe: the store runs all its calls on
// its one file thread, one after the other.
class RecordFiles
{
public:
    // No record is served or kept past this age, whatever its own retention window.
    static constexpr std::chrono::days maximumAge{30};

    // directory: empty when the platform cannot supply one; every operation then does nothing.
    RecordFiles(QString nameSpace, QString directory);

    const QString& directory() const { return m_directory; }
    QString recordPath(const QString& scope, const QString& url) const;

    // Replaces the record at path with text in one step (written and flushed first), then prunes.
    void write(const QString& path, const QByteArray& text, const RoutingKeys& keys, UtcTime now);
    // The bytes of the record at path. A file that is not a plain file of plausible size is deleted.
    std::optional<QByteArray> read(const QString& path);
    void remove(const QString& path);
    // Deletes every record that doomed accepts, given its routing keys and the role segments of its request
    // URL's path (empty when the URL is not valid); records whose keys cannot be read are left.
    void removeWhere(const std::function<bool(const RoutingKeys&, const QStringList&)>& doomed);
    // Deletes records older than the maximum age, then the oldest until the total is under its target.
    void prune(UtcTime now);

private:
    struct Known
    {
        RecordDirectory::Entry file;
        RoutingKeys keys;
        // Derived from the keys once, so a scan compares instead of parsing thousands of URLs.
        QStringList roleSegments;
        quint64 listing = 0;
    };

    static Known knownFrom(RecordDirectory::Entry file, RoutingKeys keys);

    bool ensureDirectory();
    void remember(const QString& path, const RoutingKeys& keys);
    void forget(const QString& path);

    QString m_nameSpace;
    QString m_directory;
    bool m_directoryCreated = false;
    // Routing keys by record path, each with the file status it was read from; a listing that shows another
    // status means the file changed behind the store's back and its keys are read again.
    std::unordered_map<QString, Known> m_known;
    // Counts the scans, so one scan can tell the records it listed from those that are gone.
    quint64 m_listings = 0;
};

} // namespace talvo
