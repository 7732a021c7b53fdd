#pragma once

#include "warehouse/stocktake/StocktakeSheet.h"

#include <QAbstractTableModel>

#include <memory>

namespace talvo {

// The review table of a stocktake: one row per counted product, the largest difference first.
class StocktakeReviewModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { nameColumn, codeColumn, systemColumn, countedColumn, differenceColumn, stateColumn, columnCount_ };
    // The line of the sheet a row shows.
    static constexpr int LineRole = Qt::UserRole + 1;

    explicit StocktakeReviewModel(QObject* parent = nullptr);

    void setSheet(std::shared_ptr<StocktakeSheet> sheet);
    // The sheet changed: sorts again and repaints.
    void refresh();
    // Repaints one line in place (posting progress), without sorting again under the user's selection.
    void lineChanged(qsizetype line);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The sheet's line at a row, or none.
    std::optional<qsizetype> lineAt(int row) const;

    static QStringList headings();
    // The texts of one line as the table and the printout show them.
    static QStringList cells(const StocktakeSheet::Line& line);
    static QString stateText(const StocktakeSheet::Line& line);
    // +3, -2, 0
    static QString signedText(qint64 value);

private:
    std::shared_ptr<StocktakeSheet> m_sheet;
    QList<qsizetype> m_order;
};

} // namespace talvo
