#include "TableDocument.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace talvo::ui {

namespace {

// Lengths in device pixels, from millimetres at the device's resolution.
class Scale
{
public:
    explicit Scale(const QPaintDevice& device) : m_dotsPerMm(device.logicalDpiY() / 25.4) {}
    qreal mm(qreal millimetres) const { return millimetres * m_dotsPerMm; }

private:
    qreal m_dotsPerMm;
};

QFont documentFont(qreal pointSize, bool bold, QPaintDevice* device)
{
    QFont font(QString::fromLatin1(Theme::fontFamily), -1, bold ? QFont::Bold : QFont::Normal);
    font.setPointSizeF(pointSize);
    // Sized for the device, not for the screen.
    return QFont(font, device);
}

QTextOption rightToLeft(Qt::Alignment alignment, bool wrap)
{
    QTextOption option(alignment | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    return option;
}

qreal textHeight(const QFont& font, QPaintDevice* device, const QString& text, qreal width)
{
    const QFontMetricsF metrics(font, device);
    const QRectF bound = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignRight, text);
    return std::max(bound.height(), metrics.height());
}

// Where each row goes: its page and its top edge on that page.
struct Placement
{
    int page = 0;
    qreal top = 0;
    qreal height = 0;
};

} // namespace

TableDocument::TableDocument(QString documentName, QString title)
    : m_documentName(std::move(documentName)), m_title(std::move(title))
{
}

void TableDocument::addDetail(const QString& label, const QString& value)
{
    m_details.append({label, value});
}

void TableDocument::setColumns(QList<Column> columns)
{
    m_columns = std::move(columns);
}

void TableDocument::addRow(QStringList cells)
{
    m_rows.append(std::move(cells));
}

void TableDocument::setEmptyText(const QString& text)
{
    m_emptyText = text;
}

QString TableDocument::documentName() const
{
    return m_documentName;
}

QString TableDocument::pageNumberText(int page, int pageCount)
{
    return QStringLiteral("صفحة %1 من %2").arg(page).arg(pageCount);
}

bool TableDocument::render(QPagedPaintDevice& device) const
{
    Theme::loadFonts();
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    const Scale scale(device);
    const qreal pageWidth = device.width();
    const qreal pageHeight = device.height();
    const qreal padding = scale.mm(1.6);
    const qreal tickSide = scale.mm(4.5);

    const QFont titleFont = documentFont(16, true, &device);
    const QFont detailFont = documentFont(10.5, false, &device);
    const QFont headingFont = documentFont(10, true, &device);
    const QFont cellFont = documentFont(10, false, &device);
    const QFont footerFont = documentFont(9, false, &device);
    const QFont runningFont = documentFont(9, true, &device);

    qreal totalWeight = 0;
    for (const Column& column : m_columns) {
        totalWeight += column.weight;
    }
    // Column edges from the right: the first column reads first in Arabic.
    QList<QPair<qreal, qreal>> columnSpans;
    qreal right = pageWidth;
    for (const Column& column : m_columns) {
        const qreal width = totalWeight > 0 ? pageWidth * column.weight / totalWeight : 0;
        columnSpans.append({right - width, width});
        right -= width;
    }

    auto rowHeight = [&](const QStringList& cells, const QFont& font) {
        qreal height = 0;
        for (int c = 0; c < m_columns.size(); ++c) {
            const qreal width = columnSpans.at(c).second - 2 * padding;
            const qreal h = m_columns.at(c).tickBox ? tickSide : textHeight(font, &device, cells.value(c), width);
            height = std::max(height, h);
        }
        return height + 2 * padding;
    };

    // The first page's head: title and details; later pages carry only a one-line running head.
    const qreal titleHeight = QFontMetricsF(titleFont, &device).height();
    const qreal detailLine = QFontMetricsF(detailFont, &device).height() * 1.25;
    const qreal firstHead = titleHeight + scale.mm(3) + detailLine * qreal(m_details.size()) + scale.mm(4);
    const qreal runningHead = QFontMetricsF(runningFont, &device).height() + scale.mm(3);
    const qreal headingHeight = rowHeight([this] {
        QStringList headings;
        for (const Column& column : m_columns) {
            headings.append(column.heading);
        }
        return headings;
    }(), headingFont);
    const qreal footerHeight = QFontMetricsF(footerFont, &device).height() + scale.mm(4);
    const qreal bodyBottom = pageHeight - footerHeight;

    QList<Placement> placements;
    int page = 0;
    qreal y = firstHead + headingHeight;
    for (const QStringList& cells : m_rows) {
        const qreal height = std::min(rowHeight(cells, cellFont), bodyBottom - runningHead - headingHeight);
        if (y + height > bodyBottom && y > runningHead + headingHeight) {
            ++page;
            y = runningHead + headingHeight;
        }
        placements.append({page, y, height});
        y += height;
    }
    const int pageCount = page + 1;

    const QColor lineColor(0xD1, 0xD5, 0xDB);
    const QColor headingFill(0xEE, 0xF2, 0xF6);
    auto drawCells = [&](const QStringList& cells, qreal top, qreal height, const QFont& font, bool heading) {
        if (heading) {
            painter.fillRect(QRectF(0, top, pageWidth, height), headingFill);
        }
        painter.setFont(font);
        painter.setPen(QPen(colors::text));
        for (int c = 0; c < m_columns.size(); ++c) {
            const QRectF cell(columnSpans.at(c).first, top, columnSpans.at(c).second, height);
            if (m_columns.at(c).tickBox && !heading) {
                painter.setPen(QPen(colors::text, scale.mm(0.3)));
                painter.drawRect(QRectF(cell.center().x() - tickSide / 2, cell.center().y() - tickSide / 2, tickSide,
                                        tickSide));
                painter.setPen(QPen(colors::text));
                continue;
            }
            painter.drawText(cell.adjusted(padding, padding, -padding, -padding), cells.value(c),
                             rightToLeft(Qt::AlignRight | Qt::AlignVCenter, true));
        }
        painter.setPen(QPen(lineColor, scale.mm(0.2)));
        painter.drawLine(QPointF(0, top + height), QPointF(pageWidth, top + height));
    };
    auto drawHeading = [&](qreal top) {
        QStringList headings;
        for (const Column& column : m_columns) {
            headings.append(column.heading);
        }
        drawCells(headings, top, headingHeight, headingFont, true);
    };
    auto drawFooter = [&](int index) {
        painter.setFont(footerFont);
        painter.setPen(QPen(colors::secondaryText));
        painter.drawText(QRectF(0, pageHeight - footerHeight + scale.mm(2), pageWidth, footerHeight - scale.mm(2)),
                         pageNumberText(index + 1, pageCount), rightToLeft(Qt::AlignHCenter | Qt::AlignTop, false));
    };

    // First page head.
    painter.setFont(titleFont);
    painter.setPen(QPen(colors::text));
    painter.drawText(QRectF(0, 0, pageWidth, titleHeight), m_title, rightToLeft(Qt::AlignRight | Qt::AlignVCenter, false));
    painter.setFont(detailFont);
    qreal detailTop = titleHeight + scale.mm(3);
    for (const auto& [label, value] : m_details) {
        painter.drawText(QRectF(0, detailTop, pageWidth, detailLine), label + QStringLiteral(": ") + value,
                         rightToLeft(Qt::AlignRight | Qt::AlignVCenter, false));
        detailTop += detailLine;
    }
    if (m_rows.isEmpty() && !m_emptyText.isEmpty()) {
        painter.drawText(QRectF(0, firstHead, pageWidth, detailLine), m_emptyText,
                         rightToLeft(Qt::AlignRight | Qt::AlignVCenter, false));
    } else if (!m_columns.isEmpty()) {
        drawHeading(firstHead);
    }

    int current = 0;
    for (int r = 0; r < m_rows.size(); ++r) {
        const Placement& place = placements.at(r);
        if (place.page != current) {
            drawFooter(current);
            if (!device.newPage()) {
                painter.end();
                return false;
            }
            current = place.page;
            painter.setFont(runningFont);
            painter.setPen(QPen(colors::secondaryText));
            painter.drawText(QRectF(0, 0, pageWidth, runningHead - scale.mm(3)), m_title,
                             rightToLeft(Qt::AlignRight | Qt::AlignVCenter, false));
            drawHeading(runningHead);
        }
        drawCells(m_rows.at(r), place.top, place.height, cellFont, false);
    }
    drawFooter(current);
    return painter.end();
}

} // namespace talvo::ui
