#include "RowCard.h"

#include "ui/Theme.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionViewItem>

namespace talvo::ui {

namespace {

class WidthWatch : public QObject
{
public:
    WidthWatch(QAbstractItemView* view, QAbstractItemDelegate* delegate, int minimumWidth)
        : QObject(delegate), m_view(view), m_delegate(delegate), m_minimumWidth(minimumWidth),
          m_wide(view->width() >= minimumWidth)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::Resize) {
            const bool wide = m_view->width() >= m_minimumWidth;
            if (wide != m_wide) {
                m_wide = wide;
                emit m_delegate->sizeHintChanged(QModelIndex());
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QAbstractItemView> m_view;
    QAbstractItemDelegate* m_delegate;
    int m_minimumWidth;
    bool m_wide;
};

} // namespace

bool isWideRow(const QStyleOptionViewItem& option, int minimumWidth)
{
    return option.widget && option.widget->width() >= minimumWidth;
}

void remeasureRowsAcross(QAbstractItemView* view, QAbstractItemDelegate* delegate, int minimumWidth)
{
    new WidthWatch(view, delegate, minimumWidth);
}

void paintRowCard(QPainter* painter, const QRectF& card, const QStyleOptionViewItem& option, qreal radius,
                  RowHover hover)
{
    const bool hovered = hover == RowHover::tinted && (option.state & QStyle::State_MouseOver);
    const bool focused = option.state & QStyle::State_HasFocus;
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    painter->fillPath(path, hovered ? QColor(0xF0, 0xFB, 0xFA) : colors::card);
    painter->setPen(QPen(focused ? colors::primary : QColor(0xE5, 0xE7, 0xEB), 1));
    painter->drawPath(path);
}

} // namespace talvo::ui
