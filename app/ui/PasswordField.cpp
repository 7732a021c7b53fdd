/*
 * Turns a line edit into a password input that shows bullets unless revealed and keeps its text
 * out of clipboards and input-method memory. The constructor sets the echo mode, input-method
 * hints and menu policy; the key and mouse overrides block copy and cut and clear the selection
 * clipboard after a mouse selection. An optional reveal action at the field's end and setRevealed
 * keep each other in step, and refreshRevealIcon matches the icon and tooltip to the echo mode.
 * The revealed state is read from the echo mode itself, not stored apart.
 */
#include "PasswordField.h"

#include "Icons.h"
#include "Theme.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>

namespace talvo::ui {

PasswordField::PasswordField(QWidget* parent) : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    // These hints ask the input method not to predict, learn or capitalise what is typed.
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    setDragEnabled(false);
    // PreventContextMenu, with the accepting contextMenuEvent below, means no menu offers Copy.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

QAction* PasswordField::addRevealControl()
{
    // A second call returns the same action, so the field never gets two eye controls.
    if (m_reveal) {
        return m_reveal;
    }
    // The icon starts empty; refreshRevealIcon sets it to match the current state.
    m_reveal = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_reveal->setObjectName(objectName() + QStringLiteral("Reveal"));
    m_reveal->setCheckable(true);
    // A toggle calls setRevealed, which sets the check back; the equality test in setRevealed ends
    // that loop after one pass.
    connect(m_reveal, &QAction::toggled, this, &PasswordField::setRevealed);
    refreshRevealIcon();
    return m_reveal;
}

void PasswordField::setRevealed(bool revealed)
{
    // Returning early on no change also keeps revealedChanged from firing twice.
    if (revealed == isRevealed()) {
        return;
    }
    setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    // Keeps the eye's check in step when the state is changed from code rather than by the eye.
    if (m_reveal && m_reveal->isChecked() != revealed) {
        m_reveal->setChecked(revealed);
    }
    refreshRevealIcon();
    emit revealedChanged(revealed);
}

void PasswordField::wipe()
{
    // setText, unlike clear(), also drops the undo history.
    setText(QString());
}

void PasswordField::refreshRevealIcon()
{
    if (!m_reveal) {
        return;
    }
    const bool revealed = isRevealed();
    m_reveal->setIcon(
        Icons::make(revealed ? Icons::Shape::eyeOff : Icons::Shape::eye, colors::secondaryText, false, 20));
    m_reveal->setToolTip(revealed ? QStringLiteral("إخفاء كلمة المرور") : QStringLiteral("إظهار كلمة المرور"));
}

void PasswordField::keyPressEvent(QKeyEvent* event)
{
    // Copy and cut shortcuts are accepted and dropped, so they do nothing even while revealed; all
    // other keys go through.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PasswordField::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

void PasswordField::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    // Runs after the base class has made the selection it would copy.
    dropSelectionCopy();
}

void PasswordField::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    dropSelectionCopy();
}

void PasswordField::dropSelectionCopy()
{
    // Where the system has a selection clipboard (X11), a revealed field's selected text lands in it on release.
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only while revealed, only where a selection clipboard exists and only if this application
    // owns it, so another program's selection is never cleared.
    if (isRevealed() && clipboard->supportsSelection() && clipboard->ownsSelection()) {
        clipboard->clear(QClipboard::Selection);
    }
}

} // namespace talvo::ui
