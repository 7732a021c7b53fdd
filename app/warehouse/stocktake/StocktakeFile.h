#pragma once

#include "warehouse/stocktake/StocktakeSheet.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace talvo {

// Where one user's stocktake of one warehouse is kept between entries and between runs: one file in the user's
// data directory whose name is made from the two numbers alone, replaced whole at every save so that a crash
// leaves either the previous sheet or the new one.
class StocktakeFile
{
public:
    // The user's application data directory, then "talvo_stocktake"; empty when the platform has none.
    static QString defaultDirectory();

    StocktakeFile(QString directory, qint64 warehouseId, qint64 userId);

    // Empty when there is no directory (nothing can be kept, and every save fails).
    QString path() const;
    // Written and flushed to the disk before it takes the place of the previous sheet.
    bool save(const StocktakeSheet& sheet);
    // The saved sheet when there is one of this warehouse and user. A file that is not such a sheet is set
    // aside under another name (never deleted: it may be someone's count) and nothing is answered.
    std::optional<StocktakeSheet> load();
    bool exists() const;
    // The stocktake is over (posted or given up).
    bool remove();

private:
    QString m_directory;
    qint64 m_warehouseId;
    qint64 m_userId;
};

// A posting saves its sheet after every answer, until its last request is answered, even when its page has
// been closed meanwhile. So that no other page of this program writes the same file in between (and the later
// save throws the other's entries away), a sheet file being posted is held until the posting ends.
class StocktakePostings : public QObject
{
    Q_OBJECT

public:
    static StocktakePostings& instance();

    // Held while it lives; moved, never copied.
    class Hold
    {
    public:
        explicit Hold(QString path) : m_path(std::move(path)) {}
        Hold(Hold&& other) noexcept : m_path(std::exchange(other.m_path, QString())) {}
        Hold& operator=(Hold&&) = delete;
        ~Hold();

    private:
        QString m_path;
    };

    bool isRunning(const QString& path) const { return m_running.contains(path); }
    // Nothing when the file is already held by another posting. A file without a path holds nothing.
    std::optional<Hold> hold(const QString& path);

signals:
    void ended(const QString& path);

private:
    QSet<QString> m_running;
};

} // namespace talvo
