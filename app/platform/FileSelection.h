#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace talvo {

// File open and save dialogs of the platform (the exports to spreadsheet files save through it).
class FileSelection
{
public:
    virtual ~FileSelection() = default;
    virtual QStringList openFiles(QWidget* parent, const QString& title) = 0;
    // The path chosen, or an empty text when the person cancelled.
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& suggestedName) = 0;

    // The process's file dialogs, once the application has been handed the host's (tests install fakes);
    // nullptr before that.
    static void install(std::shared_ptr<FileSelection> selection);
    static FileSelection* installed();
};

} // namespace talvo
