#pragma once

#include "service/WarehouseProduct.h"
#include "ui/PagedList.h"
#include "ui/RowCard.h"
#include "ui/WidgetTiming.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QListView;
class QPushButton;
class QTimer;

namespace talvo::ui {
class PagedListView;
class SearchField;
}

namespace talvo {

class ProductRowDelegate;
class StockListModel;
class WarehouseService;

// The stock tab: the warehouse's stock rows, searched by text (typed or scanned) and narrowed to the rows at
// or under their minimum; each row records a movement or shows its history, and new rows come from the
// master catalogue.
class InventoryScreen : public QWidget
{
    Q_OBJECT

public:
    // Said when a write ended without an answer that tells whether the service carried it out.
    static inline const QString unknownAdjustmentMessage =
        QStringLiteral("لم يصل رد الخادم ولا يُعرف إن سُجّلت حركة المخزون. أُعيد تحميل المخزون للتحقق منها.");
    static inline const QString unknownAdditionMessage =
        QStringLiteral("لم يصل رد الخادم ولا يُعرف إن أُضيفت المادة إلى المخزون. أُعيد تحميل المخزون للتحقق منها.");
    // How long typing in the search field must pause before the list is searched for what was typed.
    static constexpr int searchPauseMs = 350;

    // service must outlive the screen. The first load starts at once.
    explicit InventoryScreen(WarehouseService& service, QWidget* parent = nullptr);
    InventoryScreen(WarehouseService& service, ui::WidgetTiming widgets, QWidget* parent = nullptr);
    ~InventoryScreen() override;

    // The first page (or a reload) is on its way; rows read before may be shown meanwhile.
    bool isLoading() const;
    // The service's refusal of the last load, shown in place of the list.
    std::optional<QString> errorText() const;
    const QList<WarehouseProduct>& products() const;
    QString searchText() const;
    bool lowStockOnly() const { return m_lowStockOnly; }
    bool hasMorePages() const;
    // A control of another part of the program placed in the search row (the stocktake's entry); the screen
    // takes it, building its widgets first if need be.
    void addSearchAction(QWidget* action);
    // Builds the search row and the list once; the rows already read show at once.
    void buildWidgets();
    bool hasWidgets() const { return m_paged != nullptr; }

public slots:
    // The load cycle: the first page for the current search and chip.
    void reload();
    // Puts the keyboard in the search field with its text selected (Ctrl+F).
    void focusSearch();
    // The row's menu beside the row; its entries open the two flows below.
    void openRowMenu(int row);
    void adjustStock(int row);
    void showMovements(int row);
    // Picks a catalogue product, asks for its stock details and adds it.
    void addProduct();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The product as the list now shows it, or as given when the list no longer holds it.
    WarehouseProduct latest(const WarehouseProduct& product) const;
    QCoro::Task<ui::FetchedPage<WarehouseProduct>> fetchPage(qint64 page);
    QCoro::Task<> doAdjustStock(WarehouseProduct product);
    QCoro::Task<> doShowMovements(WarehouseProduct product);
    QCoro::Task<> doAddProduct();
    void onScanned(const std::optional<QString>& code);
    void placeAddButton();

    WarehouseService& m_service;
    ui::SearchField* m_search = nullptr;
    QHBoxLayout* m_searchRow = nullptr;
    QPushButton* m_lowStockChip = nullptr;
    // What the search field will hold once it is built: the code the banner shows, if any.
    QString m_searchBeforeWidgets;
    // Only the answers of the newest read are shown, so a slow answer to an older search never replaces the
    // list of the search now in the field.
    ui::PagedList<WarehouseProduct>* m_list;
    StockListModel* m_model;
    QListView* m_view = nullptr;
    ProductRowDelegate* m_delegate = nullptr;
    ui::PagedListView* m_paged = nullptr;
    QPushButton* m_addButton = nullptr;
    bool m_lowStockOnly = false;
    // Typing in the search field searches once the typing pauses.
    QTimer* m_searchPause;
    // A row's menu opens on a release only over the row the left button went down on.
    ui::RowButtonClicks m_rowClicks;
    // What the list being read was asked for: its later pages ask for the same.
    QString m_listSearch;
    bool m_listLowStock = false;
};

} // namespace talvo
