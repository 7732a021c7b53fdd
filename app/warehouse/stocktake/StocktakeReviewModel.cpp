/*
 * Shows a shared StocktakeSheet as a six-column table whose rows follow the order byDifference()
 * gives. m_order maps each row to a line index of the sheet, and lineAt, data and lineChanged all
 * go through it. setSheet and refresh reset the model and rebuild that order, while lineChanged
 * only repaints one line's row. The cell texts come from the static cells(), stateText() and
 * signedText(), which the printout uses too, so the table and the paper read the same.
 */
#include "StocktakeReviewModel.h"

#include "ui/Theme.h"

#include <QBrush>
#include <QColor>

namespace talvo {

StocktakeReviewModel::StocktakeReviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void StocktakeReviewModel::setSheet(std::shared_ptr<StocktakeSheet> sheet)
{
    m_sheet = std::move(sheet);
    refresh();
}

void StocktakeReviewModel::refresh()
{
    beginResetModel();
    // With no sheet the table is empty. Otherwise the rows take the sheet's order once and keep it
    // until the next refresh, even if a line's difference changes meanwhile.
    m_order = m_sheet ? m_sheet->byDifference() : QList<qsizetype>();
    endResetModel();
}

void StocktakeReviewModel::lineChanged(qsizetype line)
{
    // indexOf answers -1 for a line that is not in the current order, for example one counted
    // after the last refresh, and then nothing is repainted.
    const int row = int(m_order.indexOf(line));
    if (row >= 0) {
        emit dataChanged(index(row, 0), index(row, columnCount_ - 1));
    }
}

int StocktakeReviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int StocktakeReviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

std::optional<qsizetype> StocktakeReviewModel::lineAt(int row) const
{
    if (row < 0 || row >= m_order.size()) {
        return std::nullopt;
    }
    return m_order[row];
}

QStringList StocktakeReviewModel::headings()
{
    return {QStringLiteral("المادة"),  QStringLiteral("الرمز"), QStringLiteral("في النظام"),
            QStringLiteral("المعدود"), QStringLiteral("الفرق"), QStringLiteral("الحالة")};
}

// Example: 3 becomes +3, -2 keeps the minus that QString::number gives, and 0 stays 0 with no
// sign; each result sits between two left-to-right marks.
QString StocktakeReviewModel::signedText(qint64 value)
{
    // Kept left to right, so that the sign stays in front of the number inside Arabic text.
    // (marks on both sides: the number is often the last thing in its line).
    const QString number = value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
    return QChar(0x200E) + number + QChar(0x200E);
}

QString StocktakeReviewModel::stateText(const StocktakeSheet::Line& line)
{
    using S = StocktakeSheet::PostState;
    // A line's post state decides first. Only a pending line falls through to the skipped, changed
    // and difference checks, so a failed line shows its failure reason even when it was skipped.
    switch (line.state) {
    case S::sent:
        return QStringLiteral("قيد الإرسال");
    case S::confirmed:
        return QStringLiteral("تم الاعتماد");
    case S::failed:
        return QStringLiteral("لم يُسجَّل: ") + line.failure;
    case S::unknown:
        return QStringLiteral("غير معروف: راجع سجل الحركات");
    case S::pending:
        break;
    }
    if (line.skipped) {
        return QStringLiteral("مستبعد من الاعتماد");
    }
    if (line.changedSinceCount()) {
        return QStringLiteral("تغيّر المخزون إلى %1: بانتظار قرارك").arg(*line.currentQuantity);
    }
    return line.difference() == 0 ? QStringLiteral("مطابق") : QStringLiteral("بانتظار الاعتماد");
}

QStringList StocktakeReviewModel::cells(const StocktakeSheet::Line& line)
{
    return {line.name,
            line.code,
            QString::number(line.baseQuantity),
            QString::number(line.counted),
            signedText(line.difference()),
            stateText(line)};
}

QVariant StocktakeReviewModel::data(const QModelIndex& index, int role) const
{
    const std::optional<qsizetype> at = lineAt(index.row());
    if (!at || !m_sheet) {
        return {};
    }
    const StocktakeSheet::Line& line = m_sheet->lines()[*at];
    switch (role) {
    case Qt::DisplayRole:
        // QStringList::value gives an empty string for a column past the list instead of reading
        // out of range.
        return cells(line).value(index.column());
    case LineRole:
        return qlonglong(*at);
    case Qt::TextAlignmentRole:
        // The three number columns (system, counted and difference) are centred; the name, code
        // and state columns start at the reading side.
        return index.column() >= systemColumn && index.column() <= differenceColumn
                   ? QVariant(int(Qt::AlignCenter))
                   : QVariant(int(Qt::AlignVCenter | Qt::AlignLeading));
    case Qt::ForegroundRole:
        // A zero difference keeps the default colour. A shortage takes a fixed colour and a
        // surplus the theme's selected colour.
        if (index.column() == differenceColumn && line.difference() != 0) {
            return QBrush(line.difference() < 0 ? QColor(0xEF, 0x44, 0x44) : ui::colors::selected);
        }
        // Only lines that need the user get the state column coloured: failed, unknown, or pending
        // and not skipped with stock moved since the count. The last case is the same one for
        // which stateText asks for a decision.
        if (index.column() == stateColumn &&
            (line.state == StocktakeSheet::PostState::failed || line.state == StocktakeSheet::PostState::unknown ||
             (line.state == StocktakeSheet::PostState::pending && !line.skipped && line.changedSinceCount()))) {
            return QBrush(QColor(0xB4, 0x53, 0x09));
        }
        return {};
    default:
        return {};
    }
}

QVariant StocktakeReviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // A section past the six headings gets an empty string.
        return headings().value(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace talvo
