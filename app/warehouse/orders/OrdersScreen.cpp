#include "OrdersScreen.h"

#include "service/ApiException.h"
#include "service/WarehouseService.h"
#include "ui/LoadingPage.h"
#include "ui/PageStack.h"
#include "ui/PullToRefresh.h"
#include "ui/Theme.h"
#include "warehouse/orders/FailureText.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/orders/OrderListModel.h"
#include "warehouse/orders/OrderRowDelegate.h"
#include "warehouse/orders/OrderStatus.h"
#include "warehouse/orders/WarehouseIcons.h"

#include <QComboBox>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvo {

OrdersScreen::OrdersScreen(WarehouseService& service, std::function<void()> onOrdersChanged, QWidget* parent)
    : QWidget(parent), m_service(service), m_onOrdersChanged(std::move(onOrdersChanged)), m_filter(new QComboBox),
      m_stack(new QStackedWidget), m_loadingPage(new ui::LoadingPage), m_errorLabel(new QLabel), m_list(new QListView),
      m_model(new OrderListModel(this)), m_emptyPage(new QScrollArea)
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
    filterRow->addWidget(refresh);
    layout->addWidget(filterCard);
    layout->addWidget(m_stack, 1);

    m_stack->setObjectName(QStringLiteral("ordersStack"));

    m_errorLabel->setObjectName(QStringLiteral("errorText"));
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
    doReload(m_statusFilter);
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

QCoro::Task<> OrdersScreen::doReload(std::optional<QString> status)
{
    QPointer<OrdersScreen> self(this);
    m_loading = true;
    m_errorText.reset();
    render();
    try {
        QList<OrderSummary> orders = co_await m_service.listOrders(status);
        if (!self) {
            co_return;
        }
        m_model->setOrders(std::move(orders));
    } catch (const ApiException& e) {
        if (!self) {
            co_return;
        }
        m_errorText = e.message();
    } catch (...) {
        // Not the service's refusal: the previous orders stay and nothing is said.
        qWarning() << "orders load failed:" << failureText(std::current_exception());
        if (!self) {
            co_return;
        }
    }
    m_loading = false;
    render();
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
        reload();
    }
}

} // namespace talvo
