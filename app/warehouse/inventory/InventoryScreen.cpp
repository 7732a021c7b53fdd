#include "InventoryScreen.h"

#include "core/SignalWait.h"
#include "core/TransportErrors.h"
#include "service/WarehouseService.h"
#include "ui/Icons.h"
#include "ui/PageStack.h"
#include "ui/PagedListView.h"
#include "ui/RefreshButton.h"
#include "ui/SearchField.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/catalog/AddStockProductDialog.h"
#include "warehouse/common/ListFailures.h"
#include "warehouse/export/ListExport.h"
#include "warehouse/catalog/MasterCatalogPicker.h"
#include "warehouse/common/ProductRowDelegate.h"
#include "warehouse/inventory/StockAdjustmentDialog.h"
#include "warehouse/inventory/StockListModel.h"
#include "warehouse/inventory/StockMovementsScreen.h"
#include "service/FailureText.h"
#include "warehouse/common/ReadOrigin.h"
#include "warehouse/common/WarehouseIcons.h"
#include "warehouse/scanning/KeyboardWedge.h"
#include "warehouse/scanning/ScannedBarcodeHolder.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvo {

namespace {

const QString addedMessage = QStringLiteral("تمت إضافة المادة إلى المخزون.");
const QString recordedMessage = QStringLiteral("تم تسجيل حركة المخزون.");

} // namespace

InventoryScreen::InventoryScreen(WarehouseService& service, QWidget* parent)
    : InventoryScreen(service, ui::WidgetTiming::inConstructor, parent)
{
}

InventoryScreen::InventoryScreen(WarehouseService& service, ui::WidgetTiming widgets, QWidget* parent)
    : QWidget(parent), m_service(service),
      m_list(new ui::PagedList<WarehouseProduct>([this](qint64 page) { return fetchPage(page); },
                                                 &StockListModel::keyOf, &failureText, this)),
      m_model(new StockListModel(*m_list, this)),
      m_searchPause(new QTimer(this))
{
    setObjectName(QStringLiteral("inventoryScreen"));
    m_list->setQuietFailures(quietUnlessRefused("stock list"));
    m_searchPause->setObjectName(QStringLiteral("searchPause"));
    m_searchPause->setSingleShot(true);
    m_searchPause->setInterval(searchPauseMs);
    connect(m_searchPause, &QTimer::timeout, this, &InventoryScreen::reload);
    connect(&ScannedBarcodeHolder::instance(), &ScannedBarcodeHolder::valueChanged, this, &InventoryScreen::onScanned);
    // A code scanned before this tab was built is on the banner already: the first load searches for it.
    if (const std::optional<QString>& scanned = ScannedBarcodeHolder::instance().value(); scanned) {
        m_searchBeforeWidgets = *scanned;
    }
    reload();
    if (widgets == ui::WidgetTiming::inConstructor) {
        buildWidgets();
    }
}

void InventoryScreen::buildWidgets()
{
    if (m_paged) {
        return;
    }
    m_search = new ui::SearchField(QStringLiteral("بحث في المخزون"));
    m_search->setText(m_searchBeforeWidgets);
    m_lowStockChip = new QPushButton(QStringLiteral("ناقص"));
    m_view = new QListView;
    m_delegate = new ProductRowDelegate({StockListModel::TitleRole, StockListModel::SubtitleRole, StockListModel::GlyphRole},
                                        2, true, ProductRowDelegate::Frame::cards, m_view);
    m_paged = new ui::PagedListView(*m_list, m_view);
    m_addButton = new QPushButton(QStringLiteral("إضافة مادة"), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 20, 28, 12);
    layout->setSpacing(14);

    auto* searchCard = new QFrame;
    searchCard->setObjectName(QStringLiteral("searchCard"));
    searchCard->setProperty("card", true);
    auto* searchRow = m_searchRow = new QHBoxLayout(searchCard);
    searchRow->setContentsMargins(18, 12, 18, 12);
    searchRow->setSpacing(12);
    m_search->setMinimumWidth(420);
    connect(m_search, &ui::SearchField::submitted, this, &InventoryScreen::reload);
    // Only what the user types starts the pause: a scanned code or a text set by the program reloads on its own.
    connect(m_search->lineEdit(), &QLineEdit::textEdited, m_searchPause, qOverload<>(&QTimer::start));
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &InventoryScreen::focusSearch);
    m_lowStockChip->setObjectName(QStringLiteral("lowStockChip"));
    m_lowStockChip->setCheckable(true);
    m_lowStockChip->setCursor(Qt::PointingHandCursor);
    m_lowStockChip->setStyleSheet(QStringLiteral(
        "QPushButton#lowStockChip { border: 1px solid #D1D5DB; border-radius: 16px; padding: 4px 18px; "
        "background: #FFFFFF; min-height: 24px; }"
        "QPushButton#lowStockChip:checked { background: #CCF1EE; border-color: #00B8A9; color: #008F83; "
        "font-weight: bold; }"
        "QPushButton#lowStockChip:focus { border: 2px solid #008F83; padding: 3px 17px; }"));
    connect(m_lowStockChip, &QPushButton::toggled, this, [this](bool checked) {
        m_lowStockOnly = checked;
        reload();
    });
    auto* refresh = new ui::RefreshButton;
    connect(refresh, &QToolButton::clicked, this, &InventoryScreen::reload);
    searchRow->addWidget(m_search, 1);
    searchRow->addSpacing(8);
    searchRow->addWidget(m_lowStockChip);
    searchRow->addStretch();
    auto* exportButton = new QPushButton(ListExport::buttonText);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setCursor(Qt::PointingHandCursor);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ListExport::start(this, m_service, ExportTable::stock(m_search->text(), m_lowStockOnly)); });
    searchRow->addWidget(exportButton);
    searchRow->addWidget(refresh);
    layout->addWidget(searchCard);
    layout->addWidget(m_paged, 1);

    m_view->setObjectName(QStringLiteral("stockList"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setUniformItemSizes(true);
    m_view->setMouseTracking(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Room under the last row, so that the floating add button never covers a row scrolled to the end.
    m_view->setStyleSheet(QStringLiteral("QListView#stockList { background: transparent; padding-bottom: 68px; }"));
    m_view->viewport()->setAutoFillBackground(false);
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    m_paged->setNames(QStringLiteral("inventoryStack"), QStringLiteral("stockPage"));
    // An empty answer shows the list area without rows, still pulled down to reload.
    auto* emptyPage = new QScrollArea;
    emptyPage->setObjectName(QStringLiteral("emptyPage"));
    emptyPage->setWidgetResizable(true);
    emptyPage->setFrameShape(QFrame::NoFrame);
    emptyPage->setWidget(new QWidget);
    m_paged->setEmptyPage(emptyPage);
    connect(m_list, &ui::PagedListBase::stateChanged, this, &InventoryScreen::placeAddButton);

    m_addButton->setObjectName(QStringLiteral("addProductButton"));
    m_addButton->setProperty("primary", true);
    m_addButton->setIcon(ui::Icons::make(ui::Icons::Shape::inventory, Qt::white, false, 20));
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setMinimumHeight(48);
    m_addButton->setStyleSheet(QStringLiteral("QPushButton#addProductButton { border-radius: 24px; padding: 0 24px; }"));
    connect(m_addButton, &QPushButton::clicked, this, &InventoryScreen::addProduct);

    // A code scanned into the search is published like any scan in the shell, so the banner shows it and the
    // holder's change runs the search; a code the banner already shows is searched for here, in place of what was
    // typed since.
    KeyboardWedge::takeScans(m_search, [this](const QString& code) {
        ScannedBarcodeHolder& holder = ScannedBarcodeHolder::instance();
        const std::optional<QString> before = holder.value();
        holder.publish(code);
        if (holder.value() == before) {
            onScanned(before);
        }
        return ui::ScanReceiver::Outcome::taken;
    });
    placeAddButton();
}

InventoryScreen::~InventoryScreen() = default;

bool InventoryScreen::isLoading() const
{
    return m_list->isReadingFirstPage();
}

std::optional<QString> InventoryScreen::errorText() const
{
    return m_list->firstPageFailure();
}

const QList<WarehouseProduct>& InventoryScreen::products() const
{
    return m_list->rows();
}

QString InventoryScreen::searchText() const
{
    return m_search ? m_search->text() : m_searchBeforeWidgets;
}

void InventoryScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InventoryScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
}

void InventoryScreen::placeAddButton()
{
    if (!m_addButton) {
        return;
    }
    // Floats over the list's lower corner on the side where a line ends.
    m_addButton->adjustSize();
    const QSize size = m_addButton->sizeHint().expandedTo(QSize(0, 48));
    const int x = layoutDirection() == Qt::RightToLeft ? 36 : width() - 36 - size.width();
    m_addButton->setGeometry(x, height() - 28 - size.height(), size.width(), size.height());
    m_addButton->raise();
}

bool InventoryScreen::eventFilter(QObject* watched, QEvent* event)
{
    const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
    if (watched == m_view->viewport() && mouse) {
        const QModelIndex index = m_view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (m_rowClicks.clicked(event, index, m_view->visualRect(index))) {
            m_view->setCurrentIndex(index);
            openRowMenu(index.row());
            return true;
        }
    }
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool opens = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Menu;
        if (opens && m_view->currentIndex().isValid()) {
            // A held key opens the menu once: its repeats would go on to choose the menu's first entry.
            if (!key->isAutoRepeat()) {
                openRowMenu(m_view->currentIndex().row());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool InventoryScreen::hasMorePages() const
{
    return m_list->hasMorePages();
}

void InventoryScreen::focusSearch()
{
    buildWidgets();
    m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    m_search->lineEdit()->selectAll();
}

void InventoryScreen::addSearchAction(QWidget* action)
{
    buildWidgets();
    // Before the refresh control, which stays last.
    m_searchRow->insertWidget(m_searchRow->count() - 1, action);
}

void InventoryScreen::reload()
{
    m_list->reload();
}

QCoro::Task<ui::FetchedPage<WarehouseProduct>> InventoryScreen::fetchPage(qint64 page)
{
    if (page == 1) {
        // A read searches for what the field and the chip hold when it starts, whoever started it (Enter, the
        // chip, a scan, F5, the list pulled down or its retry button); the pause has nothing left to search.
        m_searchPause->stop();
        m_listSearch = searchText();
        m_listLowStock = m_lowStockOnly;
    }
    ListPage<WarehouseProduct> answer = co_await m_service.listWarehouseProducts(m_listSearch, m_listLowStock, page);
    ui::FetchedPage<WarehouseProduct> fetched;
    fetched.origin = lastReadOrigin();
    fetched.rows = std::move(answer.items);
    fetched.currentPage = answer.page.currentPage;
    fetched.lastPage = answer.page.lastPage;
    co_return fetched;
}

void InventoryScreen::onScanned(const std::optional<QString>& code)
{
    if (!code && !m_search && !m_searchBeforeWidgets.isEmpty()) {
        // The code left the banner (hidden, or the workplace that scanned it closed) before the search field was
        // built: the field starts empty like the banner, and the list shows what that search finds.
        m_searchBeforeWidgets.clear();
        reload();
        return;
    }
    if (!code || code->isEmpty()) {
        return;
    }
    if (m_search) {
        m_search->setText(*code);
    } else {
        m_searchBeforeWidgets = *code;
    }
    reload();
}

void InventoryScreen::openRowMenu(int row)
{
    if (row < 0 || row >= m_list->rowCount() || !m_view) {
        return;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* adjust = menu->addAction(QStringLiteral("تسجيل حركة مخزون"));
    adjust->setObjectName(QStringLiteral("adjustAction"));
    QAction* history = menu->addAction(QStringLiteral("سجل الحركات"));
    history->setObjectName(QStringLiteral("movementsAction"));
    // The list may reload while the menu is open (a chip, a scan, a save finishing), and the row number then names
    // another product; the menu holds on to the product it was opened for.
    const WarehouseProduct product = m_list->rows().at(row);
    connect(adjust, &QAction::triggered, this, [this, product] { doAdjustStock(latest(product)); });
    connect(history, &QAction::triggered, this, [this, product] { doShowMovements(latest(product)); });
    const QRect rowRect = m_view->visualRect(m_model->index(row));
    const QRect dots = m_delegate->menuRect(rowRect, m_view->layoutDirection());
    menu->popup(m_view->viewport()->mapToGlobal(dots.center()));
}

WarehouseProduct InventoryScreen::latest(const WarehouseProduct& product) const
{
    const int row = m_list->rowOfKey(StockListModel::keyOf(product));
    return row >= 0 ? m_list->rows().at(row) : product;
}

void InventoryScreen::adjustStock(int row)
{
    if (row >= 0 && row < m_list->rowCount()) {
        doAdjustStock(m_list->rows().at(row));
    }
}

void InventoryScreen::showMovements(int row)
{
    if (row >= 0 && row < m_list->rowCount()) {
        doShowMovements(m_list->rows().at(row));
    }
}

void InventoryScreen::addProduct()
{
    doAddProduct();
}

QCoro::Task<> InventoryScreen::doAdjustStock(WarehouseProduct product)
{
    QPointer<InventoryScreen> self(this);
    // The dialog checks and sends on its own and closes only once the movement is recorded or given up. It is
    // the screen's child, so it goes with the workplace when the session ends and never outlives the service it
    // sends through.
    QPointer<StockAdjustmentDialog> dialog = new StockAdjustmentDialog(m_service, product, this);
    dialog->open();
    const int result = co_await nextSignal(dialog.data(), &QDialog::finished);
    if (!dialog) {
        co_return;
    }
    dialog->deleteLater();
    if (!self) {
        co_return;
    }
    if (result == StockAdjustmentDialog::resultUnknown) {
        // The service may have recorded the movement before the answer was lost: say so, and show the rows as
        // the service now has them.
        qWarning() << "stock adjustment ended without an answer; its result is unknown";
        ui::TransientMessage::show(this, unknownAdjustmentMessage);
        reload();
        co_return;
    }
    if (result != QDialog::Accepted) {
        co_return;
    }
    ui::TransientMessage::show(this, recordedMessage);
    reload();
}

QCoro::Task<> InventoryScreen::doShowMovements(WarehouseProduct product)
{
    co_await ui::PageStack::pushAndWait(this, new StockMovementsScreen(m_service, std::move(product)));
}

QCoro::Task<> InventoryScreen::doAddProduct()
{
    QPointer<InventoryScreen> self(this);
    auto* picker = new MasterCatalogPicker(m_service);
    auto chosen = std::make_shared<std::optional<MasterProduct>>();
    connect(picker, &MasterCatalogPicker::productChosen, picker,
            [chosen](const MasterProduct& product) { *chosen = product; });
    co_await ui::PageStack::pushAndWait(this, picker);
    if (!self || !*chosen) {
        co_return;
    }
    const MasterProduct product = **chosen;
    QPointer<AddStockProductDialog> dialog = new AddStockProductDialog(m_service, product, this);
    dialog->open();
    const int result = co_await nextSignal(dialog.data(), &QDialog::finished);
    if (!dialog) {
        co_return;
    }
    dialog->deleteLater();
    if (!self) {
        co_return;
    }
    if (result == AddStockProductDialog::resultUnknown) {
        // As for a movement: the product may be on the list now, and the reloaded list shows whether it is.
        qWarning() << "product addition ended without an answer; its result is unknown";
        ui::TransientMessage::show(this, unknownAdditionMessage);
        reload();
        co_return;
    }
    if (result != QDialog::Accepted) {
        co_return;
    }
    ui::TransientMessage::show(this, addedMessage);
    reload();
}

} // namespace talvo
