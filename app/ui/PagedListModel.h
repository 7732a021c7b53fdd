#pragma once

#include "ui/PagedList.h"

#include <QAbstractListModel>

namespace talvo::ui {

// The rows of a PagedList as a list model: a screen's model derives from it and answers data() for its row,
// and the view follows reloads and appended pages without a copy of the rows.
template<typename T>
class PagedListModel : public QAbstractListModel
{
public:
    explicit PagedListModel(PagedList<T>& list, QObject* parent = nullptr) : QAbstractListModel(parent), m_list(list)
    {
        connect(&list, &PagedListBase::rowsAboutToBeReset, this, [this] { beginResetModel(); });
        connect(&list, &PagedListBase::rowsReset, this, [this] { endResetModel(); });
        connect(&list, &PagedListBase::rowsAboutToBeAppended, this,
                [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
        connect(&list, &PagedListBase::rowsAppended, this, [this] { endInsertRows(); });
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_list.rowCount();
    }

    const T* rowAt(const QModelIndex& index) const
    {
        return index.isValid() && index.row() < m_list.rowCount() ? &m_list.rows().at(index.row()) : nullptr;
    }

protected:
    PagedList<T>& m_list;
};

} // namespace talvo::ui
