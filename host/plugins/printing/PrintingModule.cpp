// The printing library, loaded by the host when a document is first printed or saved as PDF.
#include "QtPrinting.h"
#include "plugins/loader/PluginEntryPoints.h"

extern "C" Q_DECL_EXPORT talvo::Printing* talvo_create_printing()
{
    return new talvo::QtPrinting;
}
