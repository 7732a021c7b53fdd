/*
 * Drives the orders tab. A paged list fetches order summaries page by page through the service
 * with the chosen status, and the model exposes them to a list view painted by OrderRowDelegate.
 * The combo box, the refresh button and F5 each restart the read. Widgets may be built in the
 * constructor or later, but loading starts in the constructor either way. Opening a row pushes the
 * fulfilment screen; once it closes, the screen runs the change callback, reloads as many pages as
 * were read, and returns focus to that order's row.
 */
#include "OrdersScreen.h"

#include "service/FailureText.h"
#include "service/WarehouseService.h"
#include "ui/EmptyPage.h"
#include "ui/PageStack.h"
#include "ui/PagedListView.h"
#include "ui/Theme.h"
#include "warehouse/common/ListFailures.h"
#include "warehouse/common/ReadOrigin.h"
#include "warehouse/common/WarehouseIcons.h"
#include "warehouse/export/ListExport.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/orders/OrderListModel.h"
#include "warehouse/orders/OrderRowDelegate.h"
#include "warehouse/orders/OrderStatus.h"

#include <QComboBox>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace talvo {

OrdersScreen::OrdersScreen(WarehouseService& service, std::function<void()> onOrdersChanged, QWidget* parent)
    : OrdersScreen(service, std::move(onOrdersChanged), ui::WidgetTiming::inConstructor, parent)
{
}

OrdersScreen::OrdersScreen(WarehouseService& service, std::function<void()> onOrdersChanged,
                           ui::WidgetTiming widgets, QWidget* parent)
    : QWidget(parent), m_service(service), m_onOrdersChanged(std::move(onOrdersChanged)),
      m_list(new ui::PagedList<OrderSummary>([this](qint64 page) { return fetchPage(page); }, &OrderListModel::keyOf,
                                             &failureText, this)),
      m_model(new OrderListModel(*m_list, this))
{
    setObjectName(QStringLiteral("ordersScreen"));
    m_list->setQuietFailures(quietUnlessRefused("orders"));
    connect(m_list, &ui::PagedListBase::firstPageSettled, this, &OrdersScreen::onFirstPageSettled);
    // Loading starts even when widgets are deferred; buildWidgets later attaches the view to the
    // rows already read.
    reload();
    if (widgets == ui::WidgetTiming::inConstructor) {
        buildWidgets();
    }
}

void OrdersScreen::buildWidgets()
{
    // A second call returns here instead of building a second layout; hasWidgets tests the same
    // pointer.
    if (m_paged) {
        return;
    }
    m_filter = new QComboBox;
    m_view = new QListView;
    m_paged = new ui::PagedListView(*m_list, m_view);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 20, 28, 12);
    layout->setSpacing(14);

    auto* filterCard = new QFrame;
    filterCard->setObjectName(QStringLiteral("filterCard"));
    filterCard->setProperty("card", true);
    auto* filterRow = new QHBoxLayout(filterCard);
    filterRow->setContentsMargins(18, 12, 18, 12);
    filterRow->setSpacing(12);
    auto* filterLabel = new QLabel(QStringLiteral("حالة الطلب"));
    filterLabel->setObjectName(QStringLiteral("statusFilterLabel"));
    filterLabel->setBuddy(m_filter);
    m_filter->setObjectName(QStringLiteral("statusFilter"));
    m_filter->setMinimumWidth(260);
    // Combo index i corresponds to orderStatusFilters()[i], which onFilterChosen relies on.
    for (const OrderStatusFilter& entry : orderStatusFilters()) {
        m_filter->addItem(entry.label);
    }
    // activated fires only on a user's choice, so changing the index from code does not reload.
    connect(m_filter, &QComboBox::activated, this, &OrdersScreen::onFilterChosen);
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("تحديث"));
    refresh->setIcon(WarehouseIcons::icon(WarehouseIcons::Glyph::refresh, ui::colors::selected, 22));
    refresh->setIconSize(QSize(22, 22));
    refresh->setCursor(Qt::PointingHandCursor);
    connect(refresh, &QToolButton::clicked, this, &OrdersScreen::reload);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter);
    filterRow->addStretch();
    auto* exportButton = new QPushButton(ListExport::buttonText);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setCursor(Qt::PointingHandCursor);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ListExport::start(this, m_service, ExportTable::orders(m_statusFilter)); });
    filterRow->addWidget(exportButton);
    filterRow->addWidget(refresh);
    layout->addWidget(filterCard);
    layout->addWidget(m_paged, 1);

    m_view->setObjectName(QStringLiteral("ordersList"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new OrderRowDelegate(m_view));
    // All rows share one height, so the view can measure one row instead of each.
    m_view->setUniformItemSizes(true);
    // Mouse tracking delivers hover to the delegate, which tints the hovered card.
    m_view->setMouseTracking(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setStyleSheet(QStringLiteral("QListView#ordersList { background: transparent; }"));
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setCursor(Qt::PointingHandCursor);
    connect(m_view, &QListView::clicked, this,
            [this](const QModelIndex& index) { openOrder(index.data(OrderListModel::IdRole).toLongLong()); });
    connect(m_view, &QListView::activated, this, [this](const QModelIndex& index) {
        // A click already opened the row; activation here serves the keyboard.
        if (!m_view->hasFocus() || QGuiApplication::mouseButtons() != Qt::NoButton) {
            return;
        }
        openOrder(index.data(OrderListModel::IdRole).toLongLong());
    });

    m_paged->setNames(QStringLiteral("ordersStack"), QStringLiteral("ordersPage"));
    m_paged->setEmptyPage(buildEmptyPage());
}

OrdersScreen::~OrdersScreen() = default;

QWidget* OrdersScreen::buildEmptyPage()
{
    auto* text = new QLabel(QStringLiteral("لا توجد طلبات بهذه الحالة."));
    text->setObjectName(QStringLiteral("emptyText"));
    text->setProperty("secondary", true);
    return ui::emptyPage(WarehouseIcons::badge(WarehouseIcons::Glyph::empty, ui::colors::secondaryText, 64), text);
}

bool OrdersScreen::isLoading() const
{
    return m_list->isReadingFirstPage();
}

std::optional<QString> OrdersScreen::errorText() const
{
    return m_list->firstPageFailure();
}

const QList<OrderSummary>& OrdersScreen::orders() const
{
    return m_list->rows();
}

qint64 OrdersScreen::pagesRead() const
{
    return m_list->lastPageRead();
}

void OrdersScreen::reload()
{
    // Pending focus is dropped, so a manual reload does not move focus to an order opened earlier.
    m_focusAfterLoad.reset();
    m_list->reload();
}

void OrdersScreen::onFilterChosen(int index)
{
    const QList<OrderStatusFilter>& filters = orderStatusFilters();
    // An index outside the list, such as -1, leaves the filter and the rows unchanged.
    if (index < 0 || index >= filters.size()) {
        return;
    }
    m_statusFilter = filters.at(index).status;
    reload();
}

void OrdersScreen::keyPressEvent(QKeyEvent* event)
{
    // F5 from the filter, the header or the tab bar comes to the screen, not to its list.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        reload();
        return;
    }
    // Other keys go to QWidget, which ignores them and lets them reach the parent.
    QWidget::keyPressEvent(event);
}

QCoro::Task<ui::FetchedPage<OrderSummary>> OrdersScreen::fetchPage(qint64 page)
{
    // Every page of one read carries the status chosen when it started: a filter change starts a new read,
    // and the pages of the old one are dropped.
    ListPage<OrderSummary> answer = co_await m_service.listOrders(m_statusFilter, page);
    ui::FetchedPage<OrderSummary> fetched;
    // Read straight after the await, before any other code on this thread runs, so it describes
    // this answer.
    fetched.origin = lastReadOrigin();
    fetched.rows = std::move(answer.items);
    fetched.currentPage = answer.page.currentPage;
    fetched.lastPage = answer.page.lastPage;
    co_return fetched;
}

void OrdersScreen::onFirstPageSettled()
{
    if (!m_focusAfterLoad) {
        return;
    }
    // Cleared before the checks, so focus is tried once per reload even when the row is missing.
    const qint64 orderId = *m_focusAfterLoad;
    m_focusAfterLoad.reset();
    const int row = m_model->rowOf(orderId);
    // Skipped when the order is no longer listed, for example when it has left the filtered
    // status. Also skipped when the widgets were never built or the list is not showing content.
    if (row < 0 || !m_view || m_list->state() != ui::PagedListBase::State::content) {
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
    m_view->setFocus(Qt::OtherFocusReason);
}

void OrdersScreen::openOrder(qint64 orderId)
{
    doOpenOrder(orderId);
}

QCoro::Task<> OrdersScreen::doOpenOrder(qint64 orderId)
{
    // The screen may be deleted while the fulfilment screen is open; self becomes null then.
    QPointer<OrdersScreen> self(this);
    try {
        co_await ui::PageStack::pushAndWait(this, new OrderFulfilmentScreen(m_service, orderId));
    } catch (...) {
        // A failure of the pushed screen is logged and treated like a close, so the callback and
        // the reload still run.
        qWarning() << "order screen failed:" << failureText(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    // The callback may delete this screen, so self is checked again after it.
    if (m_onOrdersChanged) {
        m_onOrdersChanged();
    }
    if (!self) {
        co_return;
    }
    // As many pages as were listed, so that the order's row is still there to take the focus.
    m_focusAfterLoad = orderId;
    // Reloads at least one page. For example, three pages read before gives a reload of pages 1 to
    // 3.
    m_list->reloadPages(std::max<qint64>(1, m_list->lastPageRead()));
}

} // namespace talvo
