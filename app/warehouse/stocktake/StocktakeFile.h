#pragma once

#include "warehouse/stocktake/StocktakeSheet.h"

#include <QString>

#include <optional>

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

} // namespace talvo
