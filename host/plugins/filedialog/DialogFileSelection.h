/*
 * Declares the dialog-backed FileSelection, overriding its choice of files to open and of one file
 * name to save.
 */
#pragma once

#include "platform/FileSelection.h"

namespace talvo {

class DialogFileSelection : public FileSelection
{
public:
    QStringList openFiles(QWidget* parent, const QString& title) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& suggestedName) override;
};

} // namespace talvo
