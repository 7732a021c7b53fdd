/*
 * Creates the printing service from its library on first use and forwards each call to it; without
 * the service isAvailable() is false and print or save answer failed.
 */
#include "LazyPrinting.h"

#include "PluginEntryPoints.h"

namespace talvo {

LazyPrinting::LazyPrinting(QString libraryPath) : m_library(std::move(libraryPath)) {}

LazyPrinting::~LazyPrinting() = default;

Printing* LazyPrinting::loaded()
{
    // m_tried makes a failed load final for the rest of the run.
    if (!m_tried) {
        m_tried = true;
        m_printing = m_library.create<Printing, TalvoCreatePrinting>(plugin_symbols::printing);
    }
    return m_printing.get();
}

bool LazyPrinting::isAvailable()
{
    Printing* printing = loaded();
    return printing && printing->isAvailable();
}

Printing::Outcome LazyPrinting::print(QWidget* parent, const PrintableDocument& document)
{
    Printing* printing = loaded();
    return printing ? printing->print(parent, document) : Outcome::failed;
}

Printing::Outcome LazyPrinting::savePdf(QWidget* parent, const PrintableDocument& document)
{
    Printing* printing = loaded();
    return printing ? printing->savePdf(parent, document) : Outcome::failed;
}

} // namespace talvo
