/*
 * Hands each file choice straight to Qt's standard open and save dialogs; a cancelled dialog gives
 * an empty list or an empty name.
 */
#include "DialogFileSelection.h"

#include <QFileDialog>

namespace talvo {

QStringList DialogFileSelection::openFiles(QWidget* parent, const QString& title)
{
    return QFileDialog::getOpenFileNames(parent, title);
}

QString DialogFileSelection::saveFile(QWidget* parent, const QString& title, const QString& suggestedName)
{
    return QFileDialog::getSaveFileName(parent, title, suggestedName);
}

} // namespace talvo
