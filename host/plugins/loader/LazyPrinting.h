#pragma once

#include "PluginLibrary.h"
#include "platform/Printing.h"

namespace talvo {

// Printing and PDF files from their own library, loaded when a document is first printed or saved.
class LazyPrinting : public Printing
{
public:
    explicit LazyPrinting(QString libraryPath);
    ~LazyPrinting() override;

    bool isAvailable() override;
    Outcome print(QWidget* parent, const PrintableDocument& document) override;
    Outcome savePdf(QWidget* parent, const PrintableDocument& document) override;

private:
    Printing* loaded();

    PluginLibrary m_library;
    std::unique_ptr<Printing> m_printing;
    bool m_tried = false;
};

} // namespace talvo
