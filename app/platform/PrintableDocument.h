#pragma once

#include <QString>

class QPagedPaintDevice;

namespace talvo {

// A document that lays itself out on the pages of any paged device: a printer or a PDF file.
class PrintableDocument
{
public:
    virtual ~PrintableDocument() = default;
    // The print job's name, and the file name offered when it is saved (without extension).
    virtual QString documentName() const = 0;
    // Draws every page on the device; false when the device could not be painted on.
    virtual bool render(QPagedPaintDevice& device) const = 0;
};

} // namespace talvo
