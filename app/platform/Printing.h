#pragma once

#include <memory>

class QWidget;

namespace talvo {

class PrintableDocument;

// Printing of the platform: the system's printers behind its print dialog, and PDF files the user chooses.
class Printing
{
public:
    enum class Outcome { done, cancelled, failed };

    virtual ~Printing() = default;
    virtual bool isAvailable() = 0;
    // The system's print dialog over parent, then the document on the printer chosen there.
    virtual Outcome print(QWidget* parent, const PrintableDocument& document) = 0;
    // A save dialog for a PDF file over parent, then the document written to that file.
    virtual Outcome savePdf(QWidget* parent, const PrintableDocument& document) = 0;

    // The process's printing service, once the application has been handed the host's (tests install fakes);
    // nullptr before that.
    static void install(std::shared_ptr<Printing> printing);
    static Printing* installed();
};

} // namespace talvo
