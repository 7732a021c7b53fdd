#pragma once

#include <QLineEdit>

class QAction;

namespace talvo::ui {

// A password input: hidden as "•" unless revealed, never copied or cut (not even while revealed, not to the
// selection clipboard), with no context menu, and no predictive text or input-method memory.
class PasswordField : public QLineEdit
{
    Q_OBJECT

public:
    explicit PasswordField(QWidget* parent = nullptr);

    // The eye control at the field's end; it toggles the revealed state and its icon shows that state.
    QAction* addRevealControl();
    QAction* revealControl() const { return m_reveal; }
    bool isRevealed() const { return echoMode() == QLineEdit::Normal; }
    // Empties the field together with its undo history, so the text stays nowhere in the widget.
    void wipe();

signals:
    void revealedChanged(bool revealed);

public slots:
    void setRevealed(bool revealed);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void refreshRevealIcon();
    void dropSelectionCopy();

    QAction* m_reveal = nullptr;
};

} // namespace talvo::ui
