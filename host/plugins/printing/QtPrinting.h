#pragma once

#include "platform/Printing.h"

#include <QString>

namespace talvo {

// Printing through Qt Print Support: the system's print dialog and printers, and PDF files written by Qt's
// own PDF engine, so saving a PDF needs no printer installed.
class QtPrinting : public Printing
{
public:
    bool isAvailable() override;
    Outcome print(QWidget* parent, const PrintableDocument& document) override;
    Outcome savePdf(QWidget* parent, const PrintableDocument& document) override;

    // Writes the document as an A4 PDF through a temporary file; an existing file is replaced only on success.
    static bool writePdf(const PrintableDocument& document, const QString& path);
    // The document name with the characters that file systems refuse replaced, and ".pdf".
    static QString suggestedFileName(const QString& documentName);
};

} // namespace talvo
