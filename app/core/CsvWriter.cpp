/*
 * Builds CSV text in memory. Each value goes through cell(), which keeps plain numbers bare in
 * number columns and otherwise guards formula-like text and quotes it when needed. Rows accumulate
 * in m_body as they are added, while notes and the header row are put in front only when bytes()
 * assembles the document.
 */
#include "CsvWriter.h"

#include <QRegularExpression>

namespace talvo {

namespace {
const QString lineEnd = QStringLiteral("\r\n");

bool startsLikeFormula(const QString& value)
{
    if (value.isEmpty()) {
        return false;
    }
    const QChar first = value.front();
    // Only the first character counts, so "a=b" stays as it is; an empty value is never guarded.
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

QString quoted(const QString& value)
{
    // He said "hi", becomes "He said ""hi""," inside outer quotes; text without a comma, quote or
    // line break is left bare.
    const bool needsQuotes = value.contains(u',') || value.contains(u'"') || value.contains(u'\n') ||
                             value.contains(u'\r');
    if (!needsQuotes) {
        return value;
    }
    QString escaped = value;
    escaped.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}
} // namespace

CsvWriter::CsvWriter(QList<Column> columns)
    : m_columns(std::move(columns))
{
}

bool CsvWriter::isPlainNumber(const QString& value)
{
    // Anchored on the whole text: a plain "$" would also accept a number followed by a line break, which then
    // goes out unquoted and splits the row.
    static const QRegularExpression number(
        QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+(\\.[0-9]+)?")));
    return number.match(value).hasMatch();
}

QString CsvWriter::cell(const QString& value, Kind kind)
{
    // In a number column "-12.5" stays bare, while "1,5" fails the pattern and is quoted as text,
    // and "-x" also gets the zero-width space.
    if (kind == Kind::number && isPlainNumber(value)) {
        return value;
    }
    return quoted(startsLikeFormula(value) ? formulaGuard + value : value);
}

void CsvWriter::addNote(const QString& text)
{
    m_notes.append(cell(text, Kind::text));
}

void CsvWriter::appendLine(const QStringList& cells)
{
    m_body += cells.join(u',');
    m_body += lineEnd;
}

void CsvWriter::addRow(const QStringList& values)
{
    QStringList cells;
    cells.reserve(m_columns.size());
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        cells.append(cell(i < values.size() ? values.at(i) : QString(), m_columns.at(i).kind));
    }
    appendLine(cells);
    ++m_rowCount;
}

QByteArray CsvWriter::bytes() const
{
    QString text;
    for (const QString& note : m_notes) {
        text += note + lineEnd;
    }
    QStringList headers;
    for (const Column& column : m_columns) {
        headers.append(cell(column.header, Kind::text));
    }
    text += headers.join(u',') + lineEnd;
    text += m_body;
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace talvo
