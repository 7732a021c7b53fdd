/*
 * Prints a document through the system print dialog and saves it as a PDF chosen in a save dialog,
 * both on A4 with 15 mm margins. The document draws itself through render(), onto the printer or
 * onto a QPdfWriter. savePdf hands the chosen path to writePdf, which writes through a QSaveFile
 * so that a failed render leaves any existing file as it was.
 */
#include "QtPrinting.h"

#include "platform/PrintableDocument.h"

#include <QDir>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace talvo {

namespace {
const QMarginsF pageMarginsMm{15, 15, 15, 15};
constexpr int pdfResolution = 300;
} // namespace

bool QtPrinting::isAvailable()
{
    return true;
}

// Replacement comes before trimming, so a trailing tab becomes "-" and stays; for example "Order
// 7/2 " gives "Order 7-2.pdf", and a name of spaces only gives "document.pdf".
QString QtPrinting::suggestedFileName(const QString& documentName)
{
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1F]"));
    QString name = documentName;
    name.replace(refused, QStringLiteral("-"));
    name = name.trimmed();
    if (name.isEmpty()) {
        name = QStringLiteral("document");
    }
    return name + QStringLiteral(".pdf");
}

Printing::Outcome QtPrinting::print(QWidget* parent, const PrintableDocument& document)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document.documentName());
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(pageMarginsMm, QPageLayout::Millimeter);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("طباعة"));
    // Selection and page ranges are switched off, so the whole document is always rendered.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted) {
        return Outcome::cancelled;
    }
    return document.render(printer) ? Outcome::done : Outcome::failed;
}

Printing::Outcome QtPrinting::savePdf(QWidget* parent, const PrintableDocument& document)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(parent, QStringLiteral("حفظ PDF"),
                       QDir(folder).filePath(suggestedFileName(document.documentName())), QStringLiteral("PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds the suffix itself, so a name typed without it still gets the question before an
    // existing file is replaced.
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // An accepted dialog with no selected file is treated as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return Outcome::cancelled;
    }
    const QString path = dialog.selectedFiles().constFirst();
    return writePdf(document, path) ? Outcome::done : Outcome::failed;
}

bool QtPrinting::writePdf(const PrintableDocument& document, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    {
        // The writer has its own scope so it is gone before commit() moves the temporary file into
        // place.
        QPdfWriter writer(&file);
        writer.setTitle(document.documentName());
        writer.setCreator(QStringLiteral("Talvo Pharma Warehouse"));
        writer.setResolution(pdfResolution);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(pageMarginsMm, QPageLayout::Millimeter);
        if (!document.render(writer)) {
            // Discards the temporary file; the file at path, if any, is left untouched.
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

} // namespace talvo
