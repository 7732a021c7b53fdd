#pragma once

#include "platform/PrintableDocument.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace talvo::ui {

// A printed list in Arabic, right to left: a title and a few "label: value" lines on the first page, then a
// table whose heading repeats on every page. A page ends before a row that would not fit; only a row taller
// than a whole page is divided, between two of its lines, and goes on at the top of the next. A word wider than
// its column is broken inside the column. Every page is numbered "صفحة N من M".
class TableDocument : public PrintableDocument
{
public:
    struct Column
    {
        QString heading;
        // Share of the table's width.
        qreal weight = 1;
        // An empty box to tick by hand instead of text.
        bool tickBox = false;
    };

    TableDocument(QString documentName, QString title);

    void addDetail(const QString& label, const QString& value);
    void setColumns(QList<Column> columns);
    // One text per column; tick-box columns take an empty text.
    void addRow(QStringList cells);
    // Shown in place of the table when there are no rows.
    void setEmptyText(const QString& text);

    QString title() const { return m_title; }
    const QList<QPair<QString, QString>>& details() const { return m_details; }
    const QList<Column>& columns() const { return m_columns; }
    const QList<QStringList>& rows() const { return m_rows; }

    QString documentName() const override;
    bool render(QPagedPaintDevice& device) const override;

    static QString pageNumberText(int page, int pageCount);

private:
    QString m_documentName;
    QString m_title;
    QList<QPair<QString, QString>> m_details;
    QList<Column> m_columns;
    QList<QStringList> m_rows;
    QString m_emptyText;
};

} // namespace talvo::ui
