/*
 * Checks how CsvWriter::cell turns one value into CSV text for a column kind, and how a CsvWriter
 * builds a whole file from a note, a header row and data rows. The expected strings spell out
 * quoting, doubled quotes, the formula guard prefix and which values in a number column stay bare.
 */
#include "core/CsvWriter.h"

#include <QTest>

using namespace talvo;

// Cells as a spreadsheet program reads them: quoting, Arabic, formula starts and numbers.
class TestCsvWriter : public QObject
{
    Q_OBJECT

private slots:
    void cell_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QString>("written");

        // The guard is prepended to cells whose first character could start a formula; the rows
        // use whatever value CsvWriter gives it.
        const QString guard(CsvWriter::formulaGuard);
        QTest::newRow("plain text") << QStringLiteral("Panadol") << false << QStringLiteral("Panadol");
        QTest::newRow("Arabic") << QStringLiteral("بنادول 500 ملغ") << false << QStringLiteral("بنادول 500 ملغ");
        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("empty number") << QString() << true << QString();
        // A comma, double quote, CR or LF makes the whole cell quoted, and each inner quote is
        // doubled, as the quotes row shows.
        QTest::newRow("comma") << QStringLiteral("أ، ب,ج") << false << QStringLiteral("\"أ، ب,ج\"");
        QTest::newRow("quotes") << QStringLiteral("علبة \"كبيرة\"") << false
                                << QStringLiteral("\"علبة \"\"كبيرة\"\"\"");
        QTest::newRow("new line") << QStringLiteral("سطر\nثان") << false << QStringLiteral("\"سطر\nثان\"");
        QTest::newRow("CRLF") << QStringLiteral("a\r\nb") << false << QStringLiteral("\"a\r\nb\"");
        // When a guarded cell also needs quoting, the guard goes inside the quotes, ahead of the
        // original first character.
        QTest::newRow("formula") << QStringLiteral("=HYPERLINK(\"http://x\")") << false
                                 << QStringLiteral("\"") + guard + QStringLiteral("=HYPERLINK(\"\"http://x\"\")\"");
        QTest::newRow("plus") << QStringLiteral("+9647701234567") << false << guard + QStringLiteral("+9647701234567");
        QTest::newRow("minus text") << QStringLiteral("-2+3") << false << guard + QStringLiteral("-2+3");
        QTest::newRow("at") << QStringLiteral("@SUM(A1)") << false << guard + QStringLiteral("@SUM(A1)");
        // Tab and CR at the start count as formula starts too; the CR row is quoted as well
        // because of the CR itself.
        QTest::newRow("tab") << QStringLiteral("\t=1") << false << guard + QStringLiteral("\t=1");
        QTest::newRow("carriage return") << QStringLiteral("\r=1") << false
                                         << QStringLiteral("\"") + guard + QStringLiteral("\r=1\"");
        // Only the first character matters: an equals sign later in the text is left alone.
        QTest::newRow("formula sign inside is harmless") << QStringLiteral("a=b") << false << QStringLiteral("a=b");
        // In a number column a plain decimal such as -1500 or 1500.00 stays bare; -1+2 or +5 fall
        // back to the text rules and are guarded, 1e5 starts with a digit so needs no guard, and
        // 1,500 is quoted only for its comma.
        QTest::newRow("negative amount stays a number") << QStringLiteral("-1500") << true << QStringLiteral("-1500");
        QTest::newRow("amount") << QStringLiteral("250000") << true << QStringLiteral("250000");
        QTest::newRow("decimal amount") << QStringLiteral("1500.00") << true << QStringLiteral("1500.00");
        QTest::newRow("formula in a number column is text") << QStringLiteral("-1+cmd|' /C calc'!A0") << true
                                                            << guard + QStringLiteral("-1+cmd|' /C calc'!A0");
        QTest::newRow("grouped amount is text") << QStringLiteral("1,500") << true << QStringLiteral("\"1,500\"");
        QTest::newRow("sum in a number column is text") << QStringLiteral("-1+2") << true << guard + QStringLiteral("-1+2");
        QTest::newRow("plus sign in a number column is text") << QStringLiteral("+5") << true << guard + QStringLiteral("+5");
        QTest::newRow("exponent is text") << QStringLiteral("1e5") << true << QStringLiteral("1e5");
        // The line break still forces quotes in a number column, so the value cannot spill into
        // the next record.
        QTest::newRow("number and line break stays in its cell") << QStringLiteral("5\n") << true
                                                                  << QStringLiteral("\"5\n\"");
    }

    void cell()
    {
        QFETCH(QString, value);
        QFETCH(bool, numeric);
        QTEST(CsvWriter::cell(value, numeric ? CsvWriter::Kind::number : CsvWriter::Kind::text), "written");
    }

    void documentHasBomNoteHeaderAndRows()
    {
        // Two columns, one text and one number; this count decides how each row below is padded or
        // cut.
        CsvWriter writer({{QStringLiteral("المادة"), CsvWriter::Kind::text},
                          {QStringLiteral("السعر (د.ع)"), CsvWriter::Kind::number}});
        writer.addNote(QStringLiteral("نسخة محفوظة"));
        writer.addRow({QStringLiteral("=1+1"), QStringLiteral("-5")});
        // A row shorter than the header gets empty cells, giving a trailing comma after بنادول,
        // and the three-cell row loses its extra cell, leaving أ,1.
        writer.addRow({QStringLiteral("بنادول")});
        writer.addRow({QStringLiteral("أ"), QStringLiteral("1"), QStringLiteral("extra")});
        // rowCount counts only rows added with addRow, not the note or the header.
        QCOMPARE(writer.rowCount(), 3);
        const QByteArray bytes = writer.bytes();
        // The file starts with the UTF-8 byte order mark, then note, header and rows, each line
        // ended by CRLF; -5 stays bare because its column is a number column.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(bytes.mid(3)),
                 QStringLiteral("نسخة محفوظة\r\nالمادة,السعر (د.ع)\r\n") + CsvWriter::formulaGuard +
                     QStringLiteral("=1+1,-5\r\nبنادول,\r\nأ,1\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestCsvWriter)
#include "tst_CsvWriter.moc"
