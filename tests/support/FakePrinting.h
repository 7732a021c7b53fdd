#pragma once

#include "platform/Printing.h"

#include <QString>
#include <QStringList>

namespace talvo::test {

// Printing without dialogs: every print and every save writes the document as a PDF into a folder, through
// the real plugin's PDF writer, and remembers the file.
class FakePrinting : public Printing
{
public:
    explicit FakePrinting(QString directory);

    bool isAvailable() override { return true; }
    Outcome print(QWidget* parent, const PrintableDocument& document) override;
    Outcome savePdf(QWidget* parent, const PrintableDocument& document) override;

    // What the next print or save answers instead of writing (cancelled or failed), once.
    void failNext(Outcome outcome) { m_next = outcome; }

    QStringList printed;
    QStringList saved;
    QStringList documentNames;

private:
    Outcome write(const PrintableDocument& document, const QString& prefix, QStringList& files);

    QString m_directory;
    Outcome m_next = Outcome::done;
};

// The text of each page of a PDF as pdftotext reads it (pages in order), Arabic in its base letters, without
// direction marks, spaces or tabs (lines stay); empty when it cannot be read.
QStringList pdfPages(const QString& path);
// The text without spaces and tabs, to compare with pdfPages.
QString compact(QString text);

} // namespace talvo::test
