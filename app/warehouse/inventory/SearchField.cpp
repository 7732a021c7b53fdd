/*
 * A search box that pairs a line edit with a magnifier button. Pressing Enter in the edit and
 * clicking the button both emit submitted, and text() and setText() pass straight through to the
 * edit.
 */
#include "SearchField.h"

#include "ui/Bidi.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace talvo {

namespace {

// A magnifying glass, drawn: the embedded Arabic font has no pictographs.
QIcon magnifier(const QColor& color, int size)
{
    // Drawn at twice the logical size and tagged with that device pixel ratio, so the icon stays
    // sharp on high-density screens.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, size / 10.0, Qt::SolidLine, Qt::RoundCap));
    const qreal r = size * 0.28;
    const QPointF centre(size * 0.42, size * 0.42);
    painter.drawEllipse(centre, r, r);
    // The handle starts on the circle's rim along the diagonal, because 0.72 r is about r / √2 on
    // each axis, and it runs out to 85% of the size.
    painter.drawLine(centre + QPointF(r * 0.72, r * 0.72), QPointF(size * 0.85, size * 0.85));
    return QIcon(pixmap);
}

} // namespace

SearchField::SearchField(const QString& label, QWidget* parent)
    : QFrame(parent), m_edit(new QLineEdit), m_button(new QToolButton)
{
    setObjectName(QStringLiteral("searchField"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_edit->setObjectName(QStringLiteral("searchInput"));
    m_edit->setPlaceholderText(label);
    m_edit->setAccessibleName(label);
    // The edit's own clear button empties the text without emitting submitted.
    m_edit->setClearButtonEnabled(true);
    ui::Bidi::alignToLeadingEdge(m_edit);
    m_button->setObjectName(QStringLiteral("searchButton"));
    m_button->setToolTip(QStringLiteral("بحث"));
    m_button->setAccessibleName(QStringLiteral("بحث"));
    m_button->setIcon(magnifier(ui::colors::selected, 22));
    m_button->setIconSize(QSize(22, 22));
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    // Both signals forward to the same submitted signal, so callers handle one event for Enter and
    // for a click.
    connect(m_edit, &QLineEdit::returnPressed, this, &SearchField::submitted);
    connect(m_button, &QToolButton::clicked, this, &SearchField::submitted);
}

QString SearchField::text() const
{
    return m_edit->text();
}

void SearchField::setText(const QString& text)
{
    m_edit->setText(text);
}

} // namespace talvo
