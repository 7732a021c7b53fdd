/*
 * Lists, inspects, reads, writes and replaces the cache's record files with as few system calls as
 * possible. On Unix it uses POSIX calls directly, and readdir's file type plus fstatat against the
 * open directory spare a status call per file. Elsewhere Qt's file classes and std::filesystem do
 * the same work. Listing and status skip anything but regular files without following links, and
 * listing, status and head reads report failure as an empty optional.
 */
#include "RecordDirectory.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <io.h>
#endif

namespace talvo {

namespace {

bool hasRecordSuffix(const char* name, size_t length)
{
    // Case-sensitive: "a.JSON" is skipped, while a name that is exactly ".json" matches.
    return length >= 5 && std::char_traits<char>::compare(name + length - 5, ".json", 5) == 0;
}

#ifdef Q_OS_UNIX
UtcTime toUtcTime(const struct timespec& ts)
{
    using namespace std::chrono;
    // Nanoseconds are cut to microseconds: 1999999 ns becomes 1999 µs.
    return UtcTime{seconds{ts.tv_sec} + duration_cast<microseconds>(nanoseconds{ts.tv_nsec})};
}

void fillStatus(RecordDirectory::Entry& entry, const struct stat& status)
{
    entry.modified = toUtcTime(status.st_mtim);
    entry.size = status.st_size;
    entry.fileId = quint64(status.st_ino);
    // Change time as nanoseconds, e.g. 10 s and 5 ns give 10000000005; together with the inode it
    // lets sameFileAs see a rewrite that kept modification time and size.
    entry.changedNs = qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
}

std::optional<std::vector<RecordDirectory::Entry>> listPosix(const QString& dir, bool withStatus)
{
    const QByteArray nativeDir = QFile::encodeName(dir);
    DIR* handle = ::opendir(nativeDir.constData());
    if (!handle) {
        return std::nullopt;
    }
    const int dirFd = ::dirfd(handle);
    std::vector<RecordDirectory::Entry> entries;
    // Both "/a/b" and "/a/b/" give paths like "/a/b/x.json".
    const QString prefix = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    while (const dirent* item = ::readdir(handle)) {
        const size_t length = std::char_traits<char>::length(item->d_name);
        if (!hasRecordSuffix(item->d_name, length)) {
            continue;
        }
        RecordDirectory::Entry entry;
        const bool knownRegular = item->d_type == DT_REG;
        // A file system that reports DT_UNKNOWN forces one fstatat to learn the type;
        // AT_SYMLINK_NOFOLLOW reports a link as a link, which S_ISREG then rejects.
        if (withStatus || item->d_type == DT_UNKNOWN) {
            struct stat status;
            if (::fstatat(dirFd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
                continue;
            }
            fillStatus(entry, status);
        } else if (!knownRegular) {
            continue;
        }
        entry.path = prefix + QFile::decodeName(QByteArray(item->d_name, qsizetype(length)));
        entries.push_back(std::move(entry));
    }
    ::closedir(handle);
    return entries;
}
#endif

// Compiled on every platform but called only where Q_OS_UNIX is not defined.
[[maybe_unused]] std::optional<std::vector<RecordDirectory::Entry>> listPortable(const QString& dir, bool withStatus)
{
    if (!QFileInfo(dir).isDir()) {
        return std::nullopt;
    }
    std::vector<RecordDirectory::Entry> entries;
    QDirIterator it(dir, {QStringLiteral("*.json")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        RecordDirectory::Entry entry;
        entry.path = info.filePath();
        if (withStatus) {
            const QDateTime modified = info.lastModified();
            if (!modified.isValid()) {
                continue;
            }
            // fileId and changedNs stay 0 on this path, so sameFileAs compares only modification
            // time, at millisecond resolution, and size.
            entry.modified = UtcTime{std::chrono::milliseconds{modified.toMSecsSinceEpoch()}};
            entry.size = info.size();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

std::optional<std::vector<RecordDirectory::Entry>> RecordDirectory::listRecords(const QString& dir, bool withStatus)
{
    // An empty path means the store has no directory; nothing is listed.
    if (dir.isEmpty()) {
        return std::nullopt;
    }
#ifdef Q_OS_UNIX
    return listPosix(dir, withStatus);
#else
    return listPortable(dir, withStatus);
#endif
}

std::optional<RecordDirectory::Entry> RecordDirectory::status(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat status;
    // lstat so a link at path is rejected rather than followed.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    Entry entry;
    entry.path = path;
    fillStatus(entry, status);
    return entry;
#else
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    if (!info.isFile() || info.isSymLink() || !modified.isValid()) {
        return std::nullopt;
    }
    Entry entry;
    entry.path = path;
    entry.modified = UtcTime{std::chrono::milliseconds{modified.toMSecsSinceEpoch()}};
    entry.size = info.size();
    return entry;
#endif
}

bool RecordDirectory::writeDurably(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // Truncate so a shorter record leaves no tail of the earlier content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    if (file.write(data) != data.size() || !file.flush()) {
        return false;
    }
#ifdef Q_OS_UNIX
    // flush() only hands Qt's buffer to the system; fsync or _commit waits until the data is on
    // disk, before replace() moves the file into place.
    const bool synced = ::fsync(file.handle()) == 0;
#else
    const bool synced = ::_commit(file.handle()) == 0;
#endif
    file.close();
    // close() can still fail while writing out; the error check catches that.
    return synced && file.error() == QFileDevice::NoError;
}

bool RecordDirectory::replace(const QString& from, const QString& to)
{
#ifdef Q_OS_UNIX
    // rename(2) replaces an existing target atomically.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    // MOVEFILE_REPLACE_EXISTING underneath.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdWString()), std::filesystem::path(to.toStdWString()),
                            error);
    return !error;
#endif
}

bool RecordDirectory::remove(const QString& path)
{
#ifdef Q_OS_UNIX
    // ENOENT counts as success, matching std::filesystem::remove, which reports no error for a
    // missing file.
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
#else
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(path.toStdWString()), error);
    return !error;
#endif
}

std::optional<QByteArray> RecordDirectory::readHead(const QString& path, qint64 maxBytes)
{
#ifdef Q_OS_UNIX
    // Plain system calls: the scans open thousands of records, and QFile's extra status calls double the cost.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    // Sized to maxBytes up front and truncated afterwards: a 300-byte file read with maxBytes 1024
    // gives 300 bytes.
    QByteArray head(maxBytes, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < maxBytes) {
        const ssize_t got = ::read(fd, head.data() + filled, size_t(maxBytes - filled));
        // An interrupted read is retried; a read of 0 bytes is the end of the file.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    ::close(fd);
    head.truncate(filled);
    return head;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray head = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return head;
#endif
}

} // namespace talvo
