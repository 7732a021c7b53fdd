#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace talvo {

// File open and save dialogs of the platform; registered for completeness, no screen uses them yet.
class FileSelection
{
public:
    virtual ~FileSelection() = default;
    virtual QStringList openFiles(QWidget* parent, const QString& title) = 0;
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& suggestedName) = 0;
};

} // namespace talvo
