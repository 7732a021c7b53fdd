/*
 * Keeps the process's file dialogs in one function-local static shared pointer: install replaces
 * it, and installed lends the raw pointer without taking ownership.
 */
#include "FileSelection.h"

namespace talvo {

namespace {
std::shared_ptr<FileSelection>& installedSelection()
{
    static std::shared_ptr<FileSelection> selection;
    return selection;
}
} // namespace

void FileSelection::install(std::shared_ptr<FileSelection> selection)
{
    installedSelection() = std::move(selection);
}

FileSelection* FileSelection::installed()
{
    return installedSelection().get();
}

} // namespace talvo
