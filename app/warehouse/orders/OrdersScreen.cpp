#include "OrdersScreen.h"

#include "service/ApiException.h"
#include "service/WarehouseService.h"
#include "ui/LoadingPage.h"
#include "ui/NextPageTrigger.h"
#include "ui/PageStack.h"
#include "ui/PullToRefresh.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "service/FailureText.h"
#include "warehouse/export/ListExport.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/orders/OrderListModel.h"
#include "warehouse/orders/OrderRowDelegate.h"
#include "warehouse/orders/OrderStatus.h"
#include "warehouse/common/WarehouseIcons.h"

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
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace talvo {

OrdersScreen::OrdersScreen(WarehouseService& service, std::function<void()> onOrdersChanged, QWidget* parent)
    : QWidget(parent), m_service(service), m_onOrdersChanged(std::move(onOrdersChanged)), m_filter(new QComboBox),
      m_stack(new QStackedWidget), m_loadingPage(new ui::LoadingPage), m_errorLabel(new QLabel), m_list(new QListView),
      m_model(new OrderListModel(this)), m_nextPage(new ui::NextPageTrigger(m_list)), m_emptyPage(new QScrollArea)
{
    setObjectName(QStringLiteral("ordersScreen"));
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
    for (const OrderStatusFilter& entry : orderStatusFilters()) {
        m_filter->addItem(entry.label);
    }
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
    layout->addWidget(m_stack, 1);

    m_stack->setObjectName(QStringLiteral("ordersStack"));

    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setProperty("secondary", true);

    m_list->setObjectName(QStringLiteral("ordersList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new OrderRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setStyleSheet(QStringLiteral("QListView#ordersList { background: transparent; }"));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setCursor(Qt::PointingHandCursor);
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { openOrder(index.data(OrderListModel::IdRole).toLongLong()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) {
        // A click already opened the row; activation here serves the keyboard.
        if (!m_list->hasFocus() || QGuiApplication::mouseButtons() != Qt::NoButton) {
            return;
        }
        openOrder(index.data(OrderListModel::IdRole).toLongLong());
    });
    connect(m_nextPage, &ui::NextPageTrigger::nextPageRequested, this, &OrdersScreen::loadNextPage);
    auto* listPull = new ui::PullToRefresh(m_list);
    connect(listPull, &ui::PullToRefresh::refreshRequested, this, &OrdersScreen::reload);

    m_emptyPage->setObjectName(QStringLiteral("emptyPage"));
    m_emptyPage->setWidgetResizable(true);
    m_emptyPage->setFrameShape(QFrame::NoFrame);
    auto* emptyContent = new QWidget;
    auto* emptyLayout = new QVBoxLayout(emptyContent);
    emptyLayout->addStretch();
    auto* emptyIcon = new QLabel;
    emptyIcon->setPixmap(WarehouseIcons::badge(WarehouseIcons::Glyph::empty, ui::colors::secondaryText, 64));
    emptyLayout->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto* emptyText = new QLabel(QStringLiteral("لا توجد طلبات بهذه الحالة."));
    emptyText->setObjectName(QStringLiteral("emptyText"));
    emptyText->setProperty("secondary", true);
    emptyLayout->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyLayout->addStretch();
    m_emptyPage->setWidget(emptyContent);
    auto* emptyPull = new ui::PullToRefresh(m_emptyPage);
    connect(emptyPull, &ui::PullToRefresh::refreshRequested, this, &OrdersScreen::reload);

    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_errorLabel);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_emptyPage);
    render();
    reload();
}

const QList<OrderSummary>& OrdersScreen::orders() const
{
    return m_model->orders();
}

void OrdersScreen::reload()
{
    startLoad(1, std::nullopt);
}

void OrdersScreen::startLoad(qint64 pageCount, std::optional<qint64> focusOrderId)
{
    doReload(++m_generation, m_statusFilter, pageCount, focusOrderId);
}

void OrdersScreen::loadNextPage()
{
    doLoadNextPage(m_generation, m_statusFilter, m_page.nextPage());
}

void OrdersScreen::onFilterChosen(int index)
{
    const QList<OrderStatusFilter>& filters = orderStatusFilters();
    if (index < 0 || index >= filters.size()) {
        return;
    }
    m_statusFilter = filters.at(index).status;
    reload();
}

void OrdersScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> OrdersScreen::doReload(quint64 generation, std::optional<QString> status, qint64 pageCount,
                                     std::optional<qint64> focusOrderId)
{
    QPointer<OrdersScreen> self(this);
    m_loading = true;
    m_errorText.reset();
    m_nextPage->reset(false);
    render();
    try {
        ListPage<OrderSummary> first = co_await m_service.listOrders(status);
        if (!self || generation != m_generation) {
            co_return;
        }
        QList<OrderSummary> orders = std::move(first.items);
        PageInfo page = first.page;
        while (page.currentPage < pageCount && page.hasNext()) {
            const qint64 wanted = page.nextPage();
            std::optional<ListPage<OrderSummary>> next;
            try {
                next = co_await m_service.listOrders(status, wanted);
            } catch (...) {
                // The first page is shown; scrolling to the end asks for the rest again.
                qWarning() << "orders page failed:" << failureText(std::current_exception());
            }
            if (!self || generation != m_generation) {
                co_return;
            }
            if (!next || !next->answers(wanted)) {
                break;
            }
            orders.append(std::move(next->items));
            page = next->page;
        }
        m_model->setOrders(std::move(orders));
        m_page = page;
    } catch (const ApiException& e) {
        if (!self || generation != m_generation) {
            co_return;
        }
        m_errorText = e.message();
    } catch (...) {
        // Not the service's refusal: the previous orders stay and nothing is said.
        qWarning() << "orders load failed:" << failureText(std::current_exception());
        if (!self || generation != m_generation) {
            co_return;
        }
    }
    m_loading = false;
    render();
    m_nextPage->reset(!m_errorText && m_page.hasNext());
    if (focusOrderId) {
        focusOrder(*focusOrderId);
    }
}

QCoro::Task<> OrdersScreen::doLoadNextPage(quint64 generation, std::optional<QString> status, qint64 page)
{
    QPointer<OrdersScreen> self(this);
    try {
        ListPage<OrderSummary> next = co_await m_service.listOrders(status, page);
        if (!self || generation != m_generation) {
            co_return;
        }
        if (!next.answers(page)) {
            m_nextPage->pageLoaded(false);
            co_return;
        }
        m_model->appendOrders(next.items);
        m_page = next.page;
        m_nextPage->pageLoaded(m_page.hasNext());
    } catch (const ApiException& e) {
        if (!self || generation != m_generation) {
            co_return;
        }
        ui::TransientMessage::show(this, e.message());
        m_nextPage->pageFailed();
    } catch (...) {
        qWarning() << "orders page failed:" << failureText(std::current_exception());
        if (!self || generation != m_generation) {
            co_return;
        }
        m_nextPage->pageFailed();
    }
}

void OrdersScreen::focusOrder(qint64 orderId)
{
    const int row = m_model->rowOf(orderId);
    if (row < 0 || m_stack->currentWidget() != m_list) {
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
    m_list->setFocus(Qt::OtherFocusReason);
}

void OrdersScreen::render()
{
    if (m_loading) {
        m_stack->setCurrentWidget(m_loadingPage);
    } else if (m_errorText) {
        m_errorLabel->setText(*m_errorText);
        m_stack->setCurrentWidget(m_errorLabel);
    } else if (m_model->rowCount() > 0) {
        m_stack->setCurrentWidget(m_list);
    } else {
        m_stack->setCurrentWidget(m_emptyPage);
    }
}

void OrdersScreen::openOrder(qint64 orderId)
{
    doOpenOrder(orderId);
}

QCoro::Task<> OrdersScreen::doOpenOrder(qint64 orderId)
{
    QPointer<OrdersScreen> self(this);
    try {
        co_await ui::PageStack::pushAndWait(this, new OrderFulfilmentScreen(m_service, orderId));
    } catch (...) {
        qWarning() << "order screen failed:" << failureText(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (m_onOrdersChanged) {
        m_onOrdersChanged();
    }
    if (self) {
        startLoad(std::max<qint64>(1, m_page.currentPage), orderId);
    }
}

} // namespace talvo
