/*
 * Runs one list export over a screen. start returns the export already running as the screen's
 * child, or makes a new one and defers run. run asks the platform for a path, reads every page
 * through PagedReader under a cancellable progress dialog, turns the pages into rows through the
 * table's rows function, and writes them through QSaveFile. end then reports the result and
 * deletes the object. The shared Control links the dialog's cancel button and the destructor to
 * the reader, and QPointer self is checked after each wait because the screen, as parent, can
 * destroy the exporter meanwhile.
 */
#include "ListExport.h"

#include "platform/FileSelection.h"
#include "service/ApiException.h"
#include "service/WarehouseService.h"
#include "ui/TransientMessage.h"

#include <QDate>
#include <QDebug>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTimer>

namespace talvo {

ListExport* ListExport::start(QWidget* screen, WarehouseService& service, ExportTable table)
{
    // The progress dialog holds the window only once it shows: a second press before that joins the export
    // under way instead of reading the whole list again.
    if (auto* running = screen->findChild<ListExport*>(QStringLiteral("listExport"), Qt::FindDirectChildrenOnly)) {
        return running;
    }
    auto* exporter = new ListExport(screen, service, std::move(table));
    // run is deferred so that the caller can connect to finished before any outcome, even an
    // immediate failure, is emitted.
    QTimer::singleShot(0, exporter, [exporter] { exporter->run(); });
    return exporter;
}

ListExport::ListExport(QWidget* screen, WarehouseService& service, ExportTable table)
    : QObject(screen)
    , m_screen(screen)
    , m_service(service)
    , m_table(std::move(table))
    , m_control(std::make_shared<PagedReader::Control>())
{
    setObjectName(QStringLiteral("listExport"));
}

ListExport::~ListExport()
{
    // The screen went (closed, or the session ended) while the pages were being read: no further page is asked.
    m_control->cancelled = true;
}

QString ListExport::offlineNote(const std::optional<QString>& savedAt)
{
    return savedAt ? QStringLiteral("تعذر الوصول إلى الخادم: هذه نسخة محفوظة على الجهاز بتاريخ %1 وقد لا تكون محدّثة.")
                         .arg(*savedAt)
                   : QStringLiteral("تعذر الوصول إلى الخادم: هذه نسخة محفوظة على الجهاز وقد لا تكون محدّثة.");
}

QString ListExport::incompleteNote(qsizetype rows)
{
    return QStringLiteral("تعذر الوصول إلى الخادم لقراءة بقية الصفحات: عدد الصفوف في الملف %1 فقط.").arg(rows);
}

void ListExport::end(Outcome outcome, const QString& message)
{
    // The dialog's parent is the screen, not the exporter, so it has to be closed and deleted here
    // explicitly.
    if (m_progress) {
        m_progress->close();
        m_progress->deleteLater();
    }
    // An empty message, which is the file dialog's cancel, shows nothing; a closed screen leaves
    // m_screen null.
    if (m_screen && !message.isEmpty()) {
        ui::TransientMessage::show(m_screen, message,
                                   outcome == Outcome::failed ? ui::TransientMessage::Kind::failure
                                                              : ui::TransientMessage::Kind::success);
    }
    emit finished(outcome, message);
    // Gone from the screen's view at once, so that a press right after the end starts a new export.
    setObjectName(QString());
    deleteLater();
}

QCoro::Task<void> ListExport::run()
{
    QPointer<ListExport> self(this);
    FileSelection* files = FileSelection::installed();
    if (!files || !m_screen) {
        end(Outcome::failed, QStringLiteral("لا يتوفر حفظ الملفات على هذا الجهاز."));
        co_return;
    }
    const QString suggested =
        m_table.name + QLatin1Char('-') + QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".csv");
    QString path = files->saveFile(m_screen, QStringLiteral("تصدير إلى ملف CSV"), suggested);
    // If the exporter was destroyed while the save dialog was open, no member may be touched.
    if (!self) {
        co_return;
    }
    if (path.isEmpty()) {
        end(Outcome::cancelled, QString());
        co_return;
    }
    // The dialog asked before replacing the file chosen, not one with ".csv" added: an existing file of that name
    // is left alone and the file is written under the name chosen.
    if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) &&
        !QFileInfo::exists(path + QStringLiteral(".csv"))) {
        // For example, "report" becomes "report.csv", while "report.CSV" is kept as it is.
        path += QStringLiteral(".csv");
    }

    m_progress = new QProgressDialog(QStringLiteral("جارٍ قراءة القائمة…"), QStringLiteral("إلغاء"), 0, 0, m_screen);
    m_progress->setObjectName(QStringLiteral("exportProgress"));
    m_progress->setWindowTitle(buttonText);
    m_progress->setWindowModality(Qt::WindowModal);
    // Reads shorter than 300 ms never show the dialog. With auto close and reset off, reaching the
    // maximum on one page neither hides nor resets it before the next.
    m_progress->setMinimumDuration(300);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    // A range of 0 to 0 shows a busy indicator until onProgress sets a real maximum.
    m_progress->setValue(0);
    const std::shared_ptr<PagedReader::Control> control = m_control;
    connect(m_progress, &QProgressDialog::canceled, this, [control] { control->cancelled = true; });
    QPointer<QProgressDialog> progress = m_progress;
    control->onProgress = [progress](qint64 read, qint64 last) {
        if (progress) {
            // qMax keeps the maximum at least equal to the value: 3 pages read with 2 known gives
            // "3 of 3" instead of an overfull bar.
            progress->setMaximum(int(qMax(read, last)));
            progress->setValue(int(read));
            progress->setLabelText(QStringLiteral("جارٍ قراءة الصفحة %1 من %2…").arg(read).arg(qMax(read, last)));
        }
    };

    PagedReader::Result result;
    try {
        result = co_await PagedReader::readAll(m_service.api(), m_table.path, m_table.query, m_table.pageOf, control);
    } catch (const ApiException& error) {
        if (self) {
            end(Outcome::failed, error.message());
        }
        co_return;
    } catch (const std::exception& error) {
        qDebug() << "export read failed:" << error.what();
        if (self) {
            end(Outcome::failed, QStringLiteral("تعذر قراءة القائمة من الخادم، ولا توجد نسخة محفوظة منها."));
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // "إلغاء" pressed while the last page was on its way still means no file.
    if (result.cancelled || control->cancelled) {
        end(Outcome::cancelled, QStringLiteral("أُلغي التصدير ولم يُحفظ أي ملف."));
        co_return;
    }

    // Rows are built only after every page has been read, so a page that fails to parse fails the
    // whole export and no file is written.
    CsvWriter writer(m_table.columns);
    try {
        for (const ordered_json& page : result.pages) {
            for (const QStringList& row : m_table.rows(page)) {
                writer.addRow(row);
            }
        }
    } catch (const std::exception& error) {
        qDebug() << "export rows unreadable:" << error.what();
        end(Outcome::failed, ApiClient::unreadableAnswerMessage);
        co_return;
    }
    if (result.fromCache) {
        writer.addNote(offlineNote(result.savedAt));
    }
    if (!result.complete) {
        // The count is of rows actually written, for example 100 after two pages of 50.
        writer.addNote(incompleteNote(writer.rowCount()));
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves any existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(writer.bytes()) < 0 || !file.commit()) {
        end(Outcome::failed, QStringLiteral("تعذر حفظ الملف: %1").arg(file.errorString()));
        co_return;
    }
    const qsizetype rows = writer.rowCount();
    // A partial read is reported ahead of the offline case, even when both hold.
    if (!result.complete) {
        end(Outcome::written, QStringLiteral("صُدّر جزء من القائمة فقط (عدد الصفوف: %1): تعذر الوصول إلى الخادم لقراءة بقية الصفحات.")
                                  .arg(rows));
    } else if (result.fromCache) {
        end(Outcome::written, QStringLiteral("تم التصدير من النسخة المحفوظة على الجهاز. عدد الصفوف: %1").arg(rows));
    } else {
        end(Outcome::written, QStringLiteral("تم التصدير. عدد الصفوف: %1").arg(rows));
    }
}

} // namespace talvo
