/*
 * Holds the printing service in a function-local static shared pointer: install replaces it, and
 * installed returns it, null until then.
 */
#include "Printing.h"

namespace talvo {

namespace {
std::shared_ptr<Printing>& installedPrinting()
{
    static std::shared_ptr<Printing> printing;
    return printing;
}
} // namespace

void Printing::install(std::shared_ptr<Printing> printing)
{
    installedPrinting() = std::move(printing);
}

Printing* Printing::installed()
{
    return installedPrinting().get();
}

} // namespace talvo
