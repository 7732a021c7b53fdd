#pragma once

#include <QFrame>

namespace talvo::ui {

// A white card that acts as one button: it grows with its content (a QPushButton would not), takes the
// keyboard focus, and answers a click, Enter or Space.
class CardButton : public QFrame
{
    Q_OBJECT

public:
    explicit CardButton(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace talvo::ui
