#include "ui/FormKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace talvo::ui {

FormKeys::FormKeys(QDialog* dialog, QAbstractButton* submit) : QObject(dialog), m_dialog(dialog), m_submit(submit) {}

void FormKeys::install(QDialog* dialog, QAbstractButton* submit)
{
    // A dialog shown without a default button makes its first auto-default button the default, so every button
    // loses both, or Enter in any field would still press one.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Key presses a field leaves unhandled (a line edit's Enter among them) travel up to the dialog, where the
    // filter sees them before QDialog does.
    dialog->installEventFilter(new FormKeys(dialog, submit));
}

bool FormKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_dialog || event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        return false;
    }
    if (key->modifiers() & Qt::ControlModifier) {
        if (m_submit->isEnabled()) {
            m_submit->click();
        }
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(m_dialog->focusWidget())) {
        button->click();
        return true;
    }
    // As Tab does, so a scroll area around the fields brings the next one into view.
    if (QWidget* focus = m_dialog->focusWidget()) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(focus, &tab);
    }
    return true;
}

} // namespace talvo::ui
