#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace talvo {

// A CSV document as spreadsheet programs open it: UTF-8 with a byte-order mark (so Arabic shows as Arabic),
// CRLF line ends and RFC 4180 quoting. Text cells that a spreadsheet would run as a formula get an invisible
// zero-width space in front, so the cell stays text while a person reads the same characters. Number columns
// are written as they are, so a negative amount stays a number; a value in such a column that is not a plain
// number is treated as text.
class CsvWriter
{
public:
    enum class Kind { text, number };

    struct Column
    {
        QString header;
        Kind kind = Kind::text;
    };

    // What a text cell starting with one of "=+-@", a tab or a carriage return gets in front.
    static inline const QChar formulaGuard = QChar(0x200B);

    explicit CsvWriter(QList<Column> columns);

    // A line of its own above the header row, such as a note that the rows come from the offline copy.
    void addNote(const QString& text);
    // Values in column order; missing values are empty cells, extra ones are dropped.
    void addRow(const QStringList& values);
    qsizetype rowCount() const { return m_rowCount; }

    // The whole document: byte-order mark, notes, header row and rows.
    QByteArray bytes() const;

    // One cell as written (quoted when needed).
    static QString cell(const QString& value, Kind kind);
    // Only an optional minus sign, digits, and an optional fraction.
    static bool isPlainNumber(const QString& value);

private:
    void appendLine(const QStringList& cells);

    QList<Column> m_columns;
    QStringList m_notes;
    QString m_body;
    qsizetype m_rowCount = 0;
};

} // namespace talvo
