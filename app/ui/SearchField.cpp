#include "SearchField.h"

#include "ui/Bidi.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace talvo::ui {

namespace {

// An icon of size x size drawn by paint, at twice the pixel density.
QIcon drawnIcon(int size, const std::function<void(QPainter&)>& paint)
{
    return QIcon(Icons::draw(size, 2.0, paint));
}

// A magnifying glass, drawn: the embedded Arabic font has no pictographs.
QIcon magnifier(const QColor& color, int size)
{
    return drawnIcon(size, [&](QPainter& painter) {
        painter.setPen(QPen(color, size / 10.0, Qt::SolidLine, Qt::RoundCap));
        const qreal r = size * 0.28;
        const QPointF centre(size * 0.42, size * 0.42);
        painter.drawEllipse(centre, r, r);
        painter.drawLine(centre + QPointF(r * 0.72, r * 0.72), QPointF(size * 0.85, size * 0.85));
    });
}

// The clear mark, drawn: the line edit's own clear button takes its icon from the desktop's icon theme, whose index
// is read the first time, while the home shell is being built.
QIcon clearMark(const QColor& color, int size)
{
    return drawnIcon(size, [&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
        painter.setPen(QPen(Qt::white, size / 9.0, Qt::SolidLine, Qt::RoundCap));
        const qreal a = size * 0.34;
        const qreal b = size * 0.66;
        painter.drawLine(QPointF(a, a), QPointF(b, b));
        painter.drawLine(QPointF(a, b), QPointF(b, a));
    });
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
    // Shown while there is text, like the line edit's own clear button.
    QAction* clear = m_edit->addAction(clearMark(colors::secondaryText, 16), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("searchClearAction"));
    clear->setVisible(false);
    connect(m_edit, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    connect(clear, &QAction::triggered, m_edit, &QLineEdit::clear);
    Bidi::alignToLeadingEdge(m_edit);
    m_button->setObjectName(QStringLiteral("searchButton"));
    m_button->setToolTip(QStringLiteral("بحث"));
    m_button->setAccessibleName(QStringLiteral("بحث"));
    m_button->setIcon(magnifier(colors::selected, 22));
    m_button->setIconSize(QSize(22, 22));
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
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

} // namespace talvo::ui
