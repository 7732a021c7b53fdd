#pragma once

#include "core/UtcTime.h"

#include <QString>

#include <optional>
#include <vector>

namespace talvo {

// File-system access of the offline cache store, kept to the few calls the store needs so that listing
// thousands of records stays cheap (one directory read and at most one status call per file).
class RecordDirectory
{
public:
    struct Entry
    {
        QString path;
        UtcTime modified;
        qint64 size = 0;
        // With status: what tells this file's content apart from what an earlier listing saw under the same
        // name (inode and change time where the platform has them). Equal only while nobody wrote the file.
        quint64 fileId = 0;
        qint64 changedNs = 0;

        bool sameFileAs(const Entry& other) const
        {
            return fileId == other.fileId && changedNs == other.changedNs && modified == other.modified &&
                   size == other.size;
        }
    };

    // Plain files (no links, no directories) directly inside dir whose names end with ".json". With
    // withStatus, each entry carries its modification time and size and files whose status cannot be read
    // are left out. Answers nothing when the directory cannot be listed.
    static std::optional<std::vector<Entry>> listRecords(const QString& dir, bool withStatus);

    // Modification time and size of one plain file.
    static std::optional<Entry> status(const QString& path);

    // Writes data to path (replacing it), then flushes it to the disk before returning.
    static bool writeDurably(const QString& path, const QByteArray& data);

    // Puts from in the place of to in one step where the platform allows it, so a reader sees either the old
    // or the new file and never a partial one.
    static bool replace(const QString& from, const QString& to);

    static bool remove(const QString& path);

    // Up to maxBytes from the start of the file; nothing when it cannot be opened or read.
    static std::optional<QByteArray> readHead(const QString& path, qint64 maxBytes);
};

} // namespace talvo
