#include "StocktakeFile.h"

#include "offline/RecordDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace talvo {

namespace {

// A sheet of a few thousand lines is far below this; anything larger was not written by us.
constexpr qint64 maximumSheetSize = 16 * 1024 * 1024;

} // namespace

QString StocktakeFile::defaultDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/talvo_stocktake");
}

StocktakeFile::StocktakeFile(QString directory, qint64 warehouseId, qint64 userId)
    : m_directory(std::move(directory)), m_warehouseId(warehouseId), m_userId(userId)
{
}

QString StocktakeFile::path() const
{
    if (m_directory.isEmpty()) {
        return {};
    }
    // Numbers only: nothing the service or a user typed takes part in the name.
    return m_directory + QStringLiteral("/stocktake_w%1_u%2.json").arg(m_warehouseId).arg(m_userId);
}

bool StocktakeFile::save(const StocktakeSheet& sheet)
{
    const QString target = path();
    if (target.isEmpty() || !QDir().mkpath(m_directory)) {
        return false;
    }
    const QString temporary = target + QStringLiteral(".tmp");
    if (!RecordDirectory::writeDurably(temporary, sheet.toJson()) || !RecordDirectory::replace(temporary, target)) {
        RecordDirectory::remove(temporary);
        return false;
    }
    return true;
}

bool StocktakeFile::exists() const
{
    const QString target = path();
    return !target.isEmpty() && QFileInfo::exists(target);
}

std::optional<StocktakeSheet> StocktakeFile::load()
{
    const QString target = path();
    if (target.isEmpty()) {
        return std::nullopt;
    }
    const QFileInfo info(target);
    if (!info.exists() && !info.isSymLink()) {
        return std::nullopt;
    }
    std::optional<StocktakeSheet> sheet;
    // A link or a device under the sheet's name is never followed.
    if (!info.isSymLink() && info.isFile() && info.size() <= maximumSheetSize) {
        QFile file(target);
        if (file.open(QIODevice::ReadOnly)) {
            sheet = StocktakeSheet::fromJson(file.readAll(), m_warehouseId, m_userId);
        }
    }
    if (!sheet) {
        // A name of its own, so that a sheet set aside earlier is not replaced by this one.
        QString aside = target + QStringLiteral(".unreadable");
        for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n) {
            aside = target + QStringLiteral(".unreadable-%1").arg(n);
        }
        RecordDirectory::replace(target, aside);
    }
    return sheet;
}

StocktakePostings& StocktakePostings::instance()
{
    static StocktakePostings postings;
    return postings;
}

std::optional<StocktakePostings::Hold> StocktakePostings::hold(const QString& path)
{
    if (path.isEmpty()) {
        return Hold(QString());
    }
    if (m_running.contains(path)) {
        return std::nullopt;
    }
    m_running.insert(path);
    return Hold(path);
}

StocktakePostings::Hold::~Hold()
{
    if (!m_path.isEmpty()) {
        StocktakePostings& postings = instance();
        postings.m_running.remove(m_path);
        emit postings.ended(m_path);
    }
}

bool StocktakeFile::remove()
{
    const QString target = path();
    return target.isEmpty() || RecordDirectory::remove(target);
}

} // namespace talvo
