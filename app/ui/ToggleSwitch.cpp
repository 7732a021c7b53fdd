/*
 * Draws and drives the on/off switch. A click never changes m_on; it only emits toggleRequested
 * with the opposite state, and only setOn moves the switch, updating its accessible description
 * and repainting. paintEvent hands the whole widget rectangle to the static paintSwitch, which
 * rows can also call with their own box, so both kinds of switch look alike.
 */
#include "ToggleSwitch.h"

#include "ui/Theme.h"

#include <QPainter>

namespace talvo::ui {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    // QAbstractButton's own checked state stays unused, so a click flips nothing; the shown state
    // lives only in m_on.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Matches m_on's initial false; setOn swaps in the other text for the on state.
    setAccessibleDescription(QStringLiteral("متوقف"));
    // Asks for the opposite of what is shown and leaves m_on as it is until the owner calls setOn.
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!m_on); });
}

void ToggleSwitch::setOn(bool on)
{
    // An unchanged state skips the description change and the repaint.
    if (m_on == on) {
        return;
    }
    m_on = on;
    setAccessibleDescription(on ? QStringLiteral("مفعل") : QStringLiteral("متوقف"));
    update();
}

QSize ToggleSwitch::sizeHint() const
{
    return {52, 30};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSwitch(&painter, QRectF(rect()), m_on, isEnabled(), hasFocus(), layoutDirection());
}

void ToggleSwitch::paintSwitch(QPainter* painter, const QRectF& box, bool on, bool enabled, bool focused,
                               Qt::LayoutDirection direction)
{
    // save and restore leave the caller's pen, brush and render hints as they were, since rows
    // pass in their own painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // For the 52×30 hint the track is 48×22 at x=2, and a radius of half its height makes it a
    // pill.
    const QRectF track = box.adjusted(2, 4, -2, -4);
    const QColor trackColor = !enabled ? QColor(0xE5, 0xE7, 0xEB) : on ? colors::primary : QColor(0xD1, 0xD5, 0xDB);
    painter->setPen(focused ? QPen(colors::selected, 2) : Qt::NoPen);
    painter->setBrush(trackColor);
    painter->drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // "On" sits at the end of the reading direction: the left in Arabic.
    const bool knobAtRight = (direction == Qt::LeftToRight) == on;
    // With a 22 px track, the diameter is 16, leaving 3 px around the knob.
    const qreal diameter = track.height() - 6;
    // The knob is at the right when the direction is left to right and the switch is on, or right
    // to left and off. For the 48×22 track at x=2, the right position is 50−3−16=31 and the left
    // is 5.
    const qreal x = knobAtRight ? track.right() - 3 - diameter : track.left() + 3;
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawEllipse(QRectF(x, track.top() + 3, diameter, diameter));
    painter->restore();
}

} // namespace talvo::ui
