#include "TableDocument.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <memory>
#include <vector>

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

// One cell's text broken into lines at its column's width: between words, and inside a word only when the word
// alone is wider than the column (a long SKU or document number), so that no text runs into the next column.
class CellText
{
public:
    CellText(const QString& text, const QFont& font, QPaintDevice* device, qreal width)
        : m_layout(text, font, device)
    {
        QTextOption option(Qt::AlignRight | Qt::AlignAbsolute);
        option.setTextDirection(Qt::RightToLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        m_layout.endLayout();
        m_height = std::max(y, QFontMetricsF(font, device).height());
    }

    qreal height() const { return m_height; }

    // The lowest point at or above limit that cuts none of the lines in two.
    qreal breakAtOrAbove(qreal limit) const
    {
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            if (line.y() < limit && line.y() + line.height() > limit) {
                return line.y();
            }
        }
        return limit;
    }

    // The lines that start in [from, to) of the text, drawn with from at origin.
    void draw(QPainter& painter, const QPointF& origin, qreal from, qreal to) const
    {
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            if (line.y() >= from && line.y() < to) {
                line.draw(&painter, origin - QPointF(0, from));
            }
        }
    }

private:
    QTextLayout m_layout;
    qreal m_height = 0;
};

using RowTexts = std::vector<std::unique_ptr<CellText>>;

// Where a row, or the part of a row taller than a page, goes: its page, its top edge there, and which part of
// the row's text [from, to) it shows.
struct Placement
{
    int row = 0;
    int page = 0;
    qreal top = 0;
    qreal height = 0;
    qreal from = 0;
    qreal to = 0;
    bool whole = true;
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

    // Tick-box columns hold no text.
    auto layOut = [&](const QStringList& cells, const QFont& font) {
        RowTexts texts;
        for (int c = 0; c < m_columns.size(); ++c) {
            texts.push_back(m_columns.at(c).tickBox
                                ? nullptr
                                : std::make_unique<CellText>(cells.value(c), font, &device,
                                                             columnSpans.at(c).second - 2 * padding));
        }
        return texts;
    };
    auto contentHeight = [&](const RowTexts& texts) {
        qreal height = 0;
        for (const auto& text : texts) {
            height = std::max(height, text ? text->height() : tickSide);
        }
        return height;
    };
    auto safeBreak = [](const RowTexts& texts, qreal limit) {
        // A break moved up for one cell may cut a line of another; move on until no cell objects.
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto& text : texts) {
                const qreal at = text ? text->breakAtOrAbove(limit) : limit;
                if (at < limit) {
                    limit = at;
                    moved = true;
                }
            }
        }
        return limit;
    };

    QStringList headings;
    for (const Column& column : m_columns) {
        headings.append(column.heading);
    }
    const RowTexts headingTexts = layOut(headings, headingFont);

    // The first page's head: title and details; later pages carry only a one-line running head.
    const qreal titleHeight = QFontMetricsF(titleFont, &device).height();
    const qreal detailLine = QFontMetricsF(detailFont, &device).height() * 1.25;
    const qreal firstHead = titleHeight + scale.mm(3) + detailLine * qreal(m_details.size()) + scale.mm(4);
    const qreal runningHead = QFontMetricsF(runningFont, &device).height() + scale.mm(3);
    const qreal headingHeight = contentHeight(headingTexts) + 2 * padding;
    const qreal footerHeight = QFontMetricsF(footerFont, &device).height() + scale.mm(4);
    const qreal bodyBottom = pageHeight - footerHeight;

    std::vector<RowTexts> rowTexts;
    QList<Placement> placements;
    int page = 0;
    qreal pageTop = firstHead + headingHeight;
    qreal y = pageTop;
    auto nextPage = [&] {
        ++page;
        pageTop = runningHead + headingHeight;
        y = pageTop;
    };
    for (int r = 0; r < m_rows.size(); ++r) {
        rowTexts.push_back(layOut(m_rows.at(r), cellFont));
        const RowTexts& texts = rowTexts.back();
        const qreal content = contentHeight(texts);
        const qreal full = content + 2 * padding;
        if (y + full > bodyBottom && y > runningHead + headingHeight &&
            full <= bodyBottom - (runningHead + headingHeight)) {
            nextPage();
        }
        if (y + full <= bodyBottom) {
            placements.append({r, page, y, full, 0, content, true});
            y += full;
            continue;
        }
        // Taller than a page: the row goes on over the next pages, each part ending between two lines.
        for (qreal from = 0; from < content;) {
            const qreal room = bodyBottom - y - 2 * padding;
            qreal to = safeBreak(texts, std::min(content, from + room));
            if (to <= from) {
                if (y > pageTop) {
                    nextPage();
                    continue;
                }
                // A single line taller than a whole page: cut it rather than never end.
                to = std::min(content, from + room);
            }
            placements.append({r, page, y, to - from + 2 * padding, from, to, false});
            y += to - from + 2 * padding;
            from = to;
            if (from < content) {
                nextPage();
            }
        }
    }
    const int pageCount = page + 1;

    const QColor lineColor(0xD1, 0xD5, 0xDB);
    const QColor headingFill(0xEE, 0xF2, 0xF6);
    // A whole row sits in the middle of its height; the parts of a row across pages start at their top.
    auto drawCells = [&](const RowTexts& texts, const Placement& place, bool heading) {
        if (heading) {
            painter.fillRect(QRectF(0, place.top, pageWidth, place.height), headingFill);
        }
        painter.setPen(QPen(colors::text));
        const qreal shown = place.to - place.from;
        for (int c = 0; c < m_columns.size(); ++c) {
            const qreal left = columnSpans.at(c).first;
            const qreal width = columnSpans.at(c).second;
            const CellText* text = texts.at(std::size_t(c)).get();
            if (!text) {
                if (heading || place.from > 0) {
                    continue;
                }
                const qreal boxTop = place.whole ? place.top + (place.height - tickSide) / 2 : place.top + padding;
                painter.setPen(QPen(colors::text, scale.mm(0.3)));
                painter.drawRect(QRectF(left + (width - tickSide) / 2, boxTop, tickSide, tickSide));
                painter.setPen(QPen(colors::text));
                continue;
            }
            const qreal centring = place.whole ? (shown - std::min(text->height(), shown)) / 2 : 0;
            text->draw(painter, QPointF(left + padding, place.top + padding + centring), place.from, place.to);
        }
        painter.setPen(QPen(lineColor, scale.mm(0.2)));
        painter.drawLine(QPointF(0, place.top + place.height), QPointF(pageWidth, place.top + place.height));
    };
    auto drawHeading = [&](qreal top) {
        drawCells(headingTexts, {0, 0, top, headingHeight, 0, headingHeight - 2 * padding, true}, true);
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
    for (const Placement& place : std::as_const(placements)) {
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
        drawCells(rowTexts.at(std::size_t(place.row)), place, false);
    }
    drawFooter(current);
    return painter.end();
}

} // namespace talvo::ui
