#pragma once

#include "ui/TransientMessage.h"

#include <QApplication>
#include <QString>
#include <QWidget>

namespace talvo::test {

// The transient message shown over the context's window now, or nothing.
inline QString transientText(QWidget* context)
{
    ui::TransientMessage* message = ui::TransientMessage::current(context);
    return message && message->isVisible() ? message->text() : QString();
}

// The visible top-level window (a dialog, a sheet) of this type and name, or none.
template<typename T>
T* topLevel(const QString& objectName)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->objectName() == objectName && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

} // namespace talvo::test
