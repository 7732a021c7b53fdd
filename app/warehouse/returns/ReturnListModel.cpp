/*
 * Serves each listed return's card texts from its JSON object and keeps the set of return ids
 * whose decision is being sent. That set lets a row keep its running state when the list is read
 * again and the row is replaced.
 */
#include "ReturnListModel.h"

#include "service/JsonRules.h"
#include "warehouse/returns/ReturnAction.h"
#include "warehouse/returns/ReturnStatus.h"

namespace talvo {

QVariant ReturnListModel::data(const QModelIndex& index, int role) const
{
    const nlohmann::ordered_json* row = rowAt(index);
    if (!row) {
        return {};
    }
    // A row that is not an object is read as an empty one, so its card shows the fallback texts.
    const nlohmann::ordered_json& shown = row->is_object() ? *row : nlohmann::ordered_json();
    switch (role) {
    case titleRole:
    case Qt::AccessibleTextRole:
        return jsonText(shown, "return_number", QStringLiteral("مرتجع"));
    case statusRole:
        return QStringLiteral("الحالة: ") + returnStatusLabel(jsonText(shown, "status", QString()));
    case reasonRole: {
        // One line of the card: a reason written over several lines would be drawn over the line above.
        QString reason = jsonText(shown, "reason", QString());
        reason.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QStringLiteral("السبب: ") + reason;
    }
    case actionRole: {
        const std::optional<ReturnAction::Kind> kind = ReturnAction::forStatus(jsonText(shown, "status", QString()));
        return kind ? ReturnAction::buttonText(*kind) : QString();
    }
    case runningRole: {
        const std::optional<qint64> id = ReturnAction::returnId(shown);
        return id && m_running.contains(*id);
    }
    default:
        return {};
    }
}

void ReturnListModel::setRunning(qint64 id, bool running)
{
    if (running) {
        m_running.insert(id);
    } else {
        m_running.remove(id);
    }
    // Rows are keyed by the decimal text of the id, the same key the screen gives the paged list;
    // for a return no longer listed, only the set changes.
    const int row = m_list.rowOfKey(QString::number(id));
    if (row >= 0) {
        emit dataChanged(index(row), index(row), {runningRole});
    }
}

} // namespace talvo
