#include "ProductRowDelegate.h"

#include "ui/Theme.h"
#include "ui/RowCard.h"
#include "warehouse/common/WarehouseIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talvo {

namespace {

constexpr int iconSize = 44;
constexpr int gap = 8;
constexpr int padding = 16;
constexpr int menuWidth = 36;

} // namespace

ProductRowDelegate::ProductRowDelegate(Roles roles, int detailLines, bool withMenu, Frame frame, QObject* parent)
    : QStyledItemDelegate(parent), m_roles(roles), m_detailLines(detailLines), m_withMenu(withMenu), m_frame(frame)
{
}

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(index);
    const int line = QFontMetrics(option.font).lineSpacing();
    // No width of its own: rows take the view's width, so the list never scrolls sideways.
    return {0, std::max(iconSize, int(line * 1.2) + line * m_detailLines) + 2 * 12 + gap};
}

QRect ProductRowDelegate::menuRect(const QRect& rowRect, Qt::LayoutDirection direction) const
{
    const QRect card = rowRect.adjusted(1, gap / 2, -1, -gap / 2);
    const int left = direction == Qt::RightToLeft ? card.left() + 8 : card.right() - 8 - menuWidth;
    return {left, card.top(), menuWidth, card.height()};
}

void ProductRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRectF card = QRectF(option.rect).adjusted(1, gap / 2.0, -1, -gap / 2.0);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool focused = option.state & QStyle::State_HasFocus;
    const QColor border(0xE5, 0xE7, 0xEB);
    if (m_frame == Frame::cards) {
        ui::paintRowCard(painter, card, option, 14, ui::RowHover::tinted);
    } else {
        const QRectF row(option.rect);
        painter->fillRect(row, hovered || focused ? QColor(0xF0, 0xFB, 0xFA) : ui::colors::card);
        if (index.row() + 1 < index.model()->rowCount(index.parent())) {
            painter->setPen(QPen(border, 1));
            painter->drawLine(QPointF(row.left() + padding, row.bottom() - 0.5),
                              QPointF(row.right() - padding, row.bottom() - 0.5));
        }
    }

    const auto glyph = WarehouseIcons::Glyph(index.data(m_roles.glyph).toInt());
    const QColor accent = glyph == WarehouseIcons::Glyph::lowStock ? QColor(0xF5, 0x9E, 0x0B) : ui::colors::primary;
    const int iconTop = int(card.center().y()) - iconSize / 2;
    const int iconLeft = rtl ? int(card.right()) - padding - iconSize : int(card.left()) + padding;
    painter->drawPixmap(iconLeft, iconTop, WarehouseIcons::badge(glyph, accent, iconSize));

    const int menuSpace = m_withMenu ? menuWidth + 12 : 0;
    QRectF text = card.adjusted(padding + menuSpace, 12, -(padding + iconSize + 14), -12);
    if (!rtl) {
        text = card.adjusted(padding + iconSize + 14, 12, -(padding + menuSpace), -12);
    }
    // Absolute: a plain "right" is mirrored to the left by a right-to-left painter.
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const QFontMetrics metrics(option.font);
    const qreal line = metrics.lineSpacing();
    const qreal titleHeight = line * 1.2;
    const qreal top = text.center().y() - (titleHeight + line * m_detailLines) / 2;

    QFont titleFont = option.font;
    titleFont.setBold(true);
    titleFont.setPointSizeF(option.font.pointSizeF() * 1.06);
    painter->setFont(titleFont);
    painter->setPen(ui::colors::text);
    painter->drawText(QRectF(text.left(), top, text.width(), titleHeight), align,
                      QFontMetrics(titleFont).elidedText(index.data(m_roles.title).toString(), Qt::ElideRight,
                                                         int(text.width())));
    painter->setFont(option.font);
    painter->setPen(ui::colors::secondaryText);
    const QStringList lines = index.data(m_roles.subtitle).toString().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size() && i < m_detailLines; ++i) {
        painter->drawText(QRectF(text.left(), top + titleHeight + i * line, text.width(), line), align,
                          metrics.elidedText(lines.at(i), Qt::ElideRight, int(text.width())));
    }

    if (m_withMenu) {
        // Three dots drawn, not typed: the embedded Arabic font has no such glyph.
        const QRectF dots = menuRect(option.rect, option.direction);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ui::colors::secondaryText);
        for (int i = -1; i <= 1; ++i) {
            painter->drawEllipse(QPointF(dots.center().x(), dots.center().y() + i * 7), 2.3, 2.3);
        }
    }
    painter->restore();
}

} // namespace talvo
