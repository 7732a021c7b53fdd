#pragma once

#include "service/WarehouseService.h"
#include "ui/PageFrame.h"
#include "ui/ScanReceiver.h"
#include "warehouse/orders/OrderLine.h"

#include <QCoroTask>
#include <QMap>
#include <QSet>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace talvo {

namespace ui {
class BusyButton;
}

// One pharmacy order worked through the warehouse's three steps: confirming the quantities it can supply,
// starting preparation and declaring it ready for the courier. Every step is followed by a reload, never by
// a local edit, so what is shown is always what the service stored.
class OrderFulfilmentScreen : public ui::PageFrame
{
    Q_OBJECT

public:
    enum class Step { confirmQuantities, startPreparing, markReady };

    // service must outlive the screen. The order's first load starts at once.
    OrderFulfilmentScreen(WarehouseService& service, qint64 orderId, QWidget* parent = nullptr);

    qint64 orderId() const { return m_orderId; }
    bool isBusy() const { return m_busy; }
    // The displayed order, or none while it loads or after its load failed.
    const std::optional<ordered_json>& order() const { return m_order; }
    QList<OrderLine> lines() const;
    const QSet<qint64>& matchedLineIds() const { return m_matchedLineIds; }

    // Marks lines as matched by a barcode scan; the mark only changes the look of the line and lasts until the
    // next reload. Ids that are not line ids of the displayed order are ignored.
    void markLinesMatched(const QList<qint64>& lineIds);
    // The same for the lines of the given products.
    void markProductsMatched(const QList<qint64>& productIds);

    // Quantities or notes typed and not sent (a running write is sending them).
    bool hasUnsavedEdits() const override;

    // Marks the first line whose barcode key is the code (blanks around it dropped) and says so; a code that
    // matches no line is said too. The id of the line marked, none when there is none.
    std::optional<qint64> matchScannedCode(const QString& code);

public slots:
    // Opens the scanner screen and matches the code it reads against the lines.
    void scanLine();
    // Replaces typed quantities and notes with the service's data and empties the barcode marks.
    void reload();
    void confirmQuantities();
    void startPreparing();
    void markReady();
    // The picking list of the shown order, through the system's print dialog.
    void printPickingList();
    // The same list as a PDF file the user chooses.
    void savePickingListPdf();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void outputPickingList(bool asPdf);
    QCoro::Task<> doReload();
    // Loads the order and shows it or its failure; answers the failure's text, or none when it was shown or
    // when a newer load has superseded this one.
    QCoro::Task<std::optional<QString>> loadOrder();
    QCoro::Task<> doStep(Step step, QList<WarehouseService::ConfirmedLine> lines, QString notes);
    void initialiseInputs();
    void showOrder();
    QWidget* buildContent();
    QWidget* buildHeaderCard();
    QWidget* buildLineCard(const OrderLine& line, bool awaitingReview);
    void setBusy(bool busy);
    QCoro::Task<> doScanLine();
    // A barcode gun's scan while this screen is on top: the line is marked and its quantity takes the keyboard,
    // so staff scan, type the count and scan the next (the quantity keeps what was typed).
    ui::ScanReceiver::Outcome onGunScan(const QString& code);
    // Scans count only on an order awaiting review that is neither loading nor being written.
    bool takesScans() const;
    void focusQuantity(qint64 lineId);
    QString status() const;
    QString packingStatus() const;
    // At most one of the three holds for the displayed order.
    bool awaitingReview() const;
    bool canStartPreparing() const;
    bool canMarkReady() const;

    WarehouseService& m_service;
    qint64 m_orderId;
    QToolButton* m_refresh;
    QPushButton* m_printPickingList = nullptr;
    QPushButton* m_savePickingListPdf = nullptr;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QLabel* m_errorLabel;
    QScrollArea* m_scroll;
    ui::BusyButton* m_actionButton = nullptr;
    QPushButton* m_scanButton = nullptr;

    std::optional<ordered_json> m_order;
    QString m_notesInput;
    QMap<qint64, QString> m_quantityInputs;
    QSet<qint64> m_matchedLineIds;
    bool m_inputsInitialised = false;
    bool m_busy = false;
    // Only the newest order request is displayed, whatever order the answers arrive in.
    quint64 m_generation = 0;
};

} // namespace talvo
