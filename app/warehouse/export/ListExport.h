#pragma once

#include "warehouse/export/ExportTables.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class QProgressDialog;
class QWidget;

namespace talvo {

class WarehouseService;

// "تصدير" of a list screen: the platform's save dialog, then every page of the list read with a progress
// dialog that can cancel, then the CSV file written whole (through a temporary file) or not at all. Offline,
// the file holds what the device has saved and its first line says so.
class ListExport : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { written, cancelled, failed };
    Q_ENUM(Outcome)

    static inline const QString buttonText = QStringLiteral("تصدير");

    // Starts the export over screen at the next turn of the event loop (so that its end can be watched from
    // the moment it is made); it lives until it ends or the screen closes. While one runs over the screen, that
    // one is returned and no other starts.
    static ListExport* start(QWidget* screen, WarehouseService& service, ExportTable table);
    ~ListExport() override;

    // The first lines of a file made from the offline copy.
    static QString offlineNote(const std::optional<QString>& savedAt);
    static QString incompleteNote(qsizetype rows);

signals:
    void finished(talvo::ListExport::Outcome outcome, const QString& message);

private:
    ListExport(QWidget* screen, WarehouseService& service, ExportTable table);
    QCoro::Task<void> run();
    void end(Outcome outcome, const QString& message);

    QPointer<QWidget> m_screen;
    WarehouseService& m_service;
    ExportTable m_table;
    std::shared_ptr<PagedReader::Control> m_control;
    QPointer<QProgressDialog> m_progress;
};

} // namespace talvo
