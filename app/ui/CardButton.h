#pragma once

#include <QFrame>

namespace talvo::ui {

// A white card that acts as one button: it grows with its content (a QPushButton would not), takes the
// keyboard focus, and answers a click, Enter or Space. A double-click is one activation, not two, and a held
// key activates once: a card that sends a write must not send it again because the hand lingered.
class CardButton : public QFrame
{
    Q_OBJECT

public:
    explicit CardButton(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A left press inside the card that its release may complete; the second press of a double-click is not.
    bool m_pressed = false;
};

} // namespace talvo::ui
