#include "FakePrinting.h"

#include "QtPrinting.h"
#include "platform/PrintableDocument.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace talvo::test {

FakePrinting::FakePrinting(QString directory) : m_directory(std::move(directory)) {}

Printing::Outcome FakePrinting::print(QWidget*, const PrintableDocument& document)
{
    return write(document, QStringLiteral("printed"), printed);
}

Printing::Outcome FakePrinting::savePdf(QWidget*, const PrintableDocument& document)
{
    return write(document, QStringLiteral("saved"), saved);
}

Printing::Outcome FakePrinting::write(const PrintableDocument& document, const QString& prefix, QStringList& files)
{
    documentNames.append(document.documentName());
    if (m_next != Outcome::done) {
        const Outcome outcome = m_next;
        m_next = Outcome::done;
        return outcome;
    }
    const QString path = QDir(m_directory).filePath(QStringLiteral("%1-%2.pdf").arg(prefix).arg(files.size() + 1));
    if (!QtPrinting::writePdf(document, path)) {
        return Outcome::failed;
    }
    files.append(path);
    return Outcome::done;
}

QString compact(QString text)
{
    static const QRegularExpression spaces(QStringLiteral("[ \\t]"));
    return text.remove(spaces);
}

QStringList pdfPages(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return {};
    }
    // The PDF maps Arabic glyphs back to their positional forms, and pdftotext marks the direction of each run
    // and spaces mixed Arabic and Latin runs unevenly; what is compared is the letters in reading order.
    QString text = QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    static const QRegularExpression folded(
        QStringLiteral("[ \\t\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    text.remove(folded);
    QStringList pages = text.split(QLatin1Char('\f'));
    // pdftotext ends the last page with a form feed too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

} // namespace talvo::test
