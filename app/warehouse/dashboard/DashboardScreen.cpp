/*
 * Builds the warehouse dashboard as a stack of a loading page, an error page and a scroll area;
 * render picks which one to show from the current state. reload runs doReload, which fetches a
 * snapshot from the service and either rebuilds the scrolled content or records the failure, and
 * then renders again. Once a snapshot exists it stays, so its content remains on screen through
 * later loads and failures. The header, metric tiles and recent order cards are rebuilt from each
 * snapshot, and their buttons call the DashboardActions that the shell passed in. An event filter
 * emits firstOutcomeShown once, the first time the error page or loaded content is painted.
 */
#include "DashboardScreen.h"

#include "service/ApiException.h"
#include "service/MoneyFormat.h"
#include "service/WarehouseService.h"
#include "ui/LoadingPage.h"
#include "ui/PullToRefresh.h"
#include "ui/ScrollContent.h"
#include "ui/Theme.h"
#include "warehouse/dashboard/DashboardMetric.h"
#include "service/FailureText.h"
#include "warehouse/orders/OrderStatus.h"
#include "warehouse/orders/PackingStatus.h"
#include "warehouse/common/WarehouseIcons.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvo {

namespace {

// The dashboard lists at most this many of the snapshot's recent orders.
constexpr int recentOrdersShown = 5;

QFrame* makeCard(const QString& objectName)
{
    auto* card = new QFrame;
    card->setObjectName(objectName);
    card->setProperty("card", true);
    return card;
}

QLabel* makeLabel(const QString& text, const QString& objectName, qreal scale = 1.0, bool bold = false,
                  bool secondary = false)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    // Warehouse and pharmacy names and order numbers come from the service.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    if (secondary) {
        label->setProperty("secondary", true);
    }
    return label;
}

QLabel* makeBadge(WarehouseIcons::Glyph glyph, const QColor& color, int size)
{
    auto* badge = new QLabel;
    badge->setPixmap(WarehouseIcons::badge(glyph, color, size));
    // Fixed to the badge's logical size, so layouts never stretch or crop the pixmap.
    badge->setFixedSize(size, size);
    return badge;
}

QWidget* makeSectionHeading(const QString& title, const QString& subtitle, const QString& objectName)
{
    auto* heading = new QWidget;
    heading->setObjectName(objectName);
    auto* column = new QVBoxLayout(heading);
    column->setContentsMargins(4, 8, 4, 0);
    column->setSpacing(2);
    column->addWidget(makeLabel(title, QStringLiteral("sectionTitle"), 1.25, true));
    column->addWidget(makeLabel(subtitle, QStringLiteral("sectionSubtitle"), 1.0, false, true));
    return heading;
}

} // namespace

DashboardScreen::DashboardScreen(WarehouseService& service, DashboardActions actions, QWidget* parent)
    : QWidget(parent), m_service(service), m_actions(std::move(actions)), m_stack(new QStackedWidget),
      m_loadingPage(new ui::LoadingPage), m_errorPage(new QWidget), m_errorLabel(new QLabel), m_scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    m_stack->setObjectName(QStringLiteral("dashboardStack"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);


    m_errorPage->setObjectName(QStringLiteral("errorPage"));
    auto* errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->setSpacing(14);
    errorLayout->addStretch();
    errorLayout->addWidget(makeBadge(WarehouseIcons::Glyph::error, ui::colors::error, 72), 0, Qt::AlignHCenter);
    auto* errorTitle = makeLabel(QStringLiteral("تعذر تحميل لوحة المذخر"), QStringLiteral("errorTitle"), 1.3, true);
    errorLayout->addWidget(errorTitle, 0, Qt::AlignHCenter);
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setProperty("secondary", true);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(m_errorLabel, 0, Qt::AlignHCenter);
    auto* retry = new QPushButton(QStringLiteral("إعادة المحاولة"));
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setProperty("primary", true);
    retry->setCursor(Qt::PointingHandCursor);
    connect(retry, &QPushButton::clicked, this, &DashboardScreen::reload);
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch();

    m_scroll->setObjectName(QStringLiteral("contentPage"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Pulling the scroll area down starts the same reload as the retry and refresh buttons.
    auto* pull = new ui::PullToRefresh(m_scroll);
    connect(pull, &ui::PullToRefresh::refreshRequested, this, &DashboardScreen::reload);

    // render selects pages by widget, not by index, so this order only decides which page the
    // stack shows before the first render.
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_errorPage);
    m_stack->addWidget(m_scroll);
    // Painted only once a load has failed; the content is watched as each load puts it in.
    m_errorPage->installEventFilter(this);
    // With no snapshot, no load running and no failure, render falls through to the loading page;
    // reload then marks the load as running.
    render();
    reload();
}

bool DashboardScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Fires once: whichever of the error page or the content paints first sets m_outcomeShown and
    // removes the filter from both the error page and that widget.
    if (event->type() == QEvent::Paint && !m_outcomeShown
        && (watched == m_errorPage || watched == m_scroll->widget())) {
        m_outcomeShown = true;
        m_errorPage->removeEventFilter(this);
        watched->removeEventFilter(this);
        emit firstOutcomeShown();
    }
    // The paint is always passed on; the filter only observes it.
    return QWidget::eventFilter(watched, event);
}

void DashboardScreen::reload()
{
    doReload();
}

void DashboardScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> DashboardScreen::doReload()
{
    // The screen may be deleted while the request is pending; after each resume the pointer is
    // checked before any member is touched.
    QPointer<DashboardScreen> self(this);
    m_loading = true;
    // The refusal text is cleared here but m_unexplainedFailure only on success; render prefers
    // the refusal, so whichever failure came last is the one shown.
    m_errorText.reset();
    render();
    try {
        DashboardSnapshot snapshot = co_await m_service.getDashboard();
        if (!self) {
            co_return;
        }
        m_snapshot = std::move(snapshot);
        m_unexplainedFailure.reset();
        QWidget* content = buildContent(*m_snapshot);
        // The filter is only needed until the first outcome; content built later is not watched.
        if (!m_outcomeShown) {
            content->installEventFilter(this);
        }
        ui::ScrollContent::replace(m_scroll, content);
    } catch (const ApiException& e) {
        if (!self) {
            co_return;
        }
        m_errorText = e.message();
    } catch (...) {
        // Not the service's refusal: nothing for the user beyond keeping a state on screen.
        const QString text = failureText(std::current_exception());
        qWarning() << "dashboard load failed:" << text;
        if (!self) {
            co_return;
        }
        m_unexplainedFailure = text;
    }
    // Reached after a success or a handled failure; the early returns for a deleted screen skip
    // it.
    m_loading = false;
    render();
}

void DashboardScreen::render()
{
    // A snapshot wins over every other state, so a failed reload keeps the last content on screen.
    if (m_snapshot) {
        m_stack->setCurrentWidget(m_scroll);
    } else if (m_loading) {
        m_stack->setCurrentWidget(m_loadingPage);
    } else if (m_errorText || m_unexplainedFailure) {
        m_errorLabel->setText(m_errorText ? *m_errorText : *m_unexplainedFailure);
        m_stack->setCurrentWidget(m_errorPage);
    } else {
        // Reached only before the first load starts, from the constructor's first render.
        m_stack->setCurrentWidget(m_loadingPage);
    }
}

QWidget* DashboardScreen::buildContent(const DashboardSnapshot& snapshot)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 24, 28, 28);
    column->setSpacing(18);
    column->addWidget(buildHeaderCard(snapshot));

    column->addWidget(makeSectionHeading(QStringLiteral("مؤشرات التشغيل"), QStringLiteral("الطلبات والمخزون والمبيعات"),
                                         QStringLiteral("metricsHeading")));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    const QList<DashboardMetric>& metrics = DashboardMetric::table();
    for (int i = 0; i < metrics.size(); ++i) {
        const DashboardMetric& metric = metrics.at(i);
        // The glyph travels as an int and is cast back to WarehouseIcons::Glyph in
        // buildMetricTile.
        QWidget* tile =
            buildMetricTile(i, metric.label, metric.valueText(snapshot.metrics), metric.accent, int(metric.glyph));
        tile->setObjectName(QStringLiteral("metric_") + metric.key);
        // Three tiles per row: the tile at index 4 goes to row 1, column 1.
        grid->addWidget(tile, i / 3, i % 3);
    }
    column->addLayout(grid);

    auto* recentHeading = new QHBoxLayout;
    recentHeading->addWidget(makeSectionHeading(QStringLiteral("أحدث الطلبات"),
                                                QStringLiteral("الطلبات التي تحتاج متابعة أو تجهيز"),
                                                QStringLiteral("recentOrdersHeading")),
                             1);
    auto* showAll = new QPushButton(QStringLiteral("عرض الكل"));
    showAll->setObjectName(QStringLiteral("showAllOrdersButton"));
    showAll->setCursor(Qt::PointingHandCursor);
    connect(showAll, &QPushButton::clicked, this, [this] {
        // The action may be empty; it is checked at click time.
        if (m_actions.showOrders) {
            m_actions.showOrders();
        }
    });
    recentHeading->addWidget(showAll, 0, Qt::AlignBottom);
    column->addLayout(recentHeading);

    if (snapshot.recentOrders.isEmpty()) {
        column->addWidget(buildEmptyRecentOrders());
    } else {
        // Example: with eight recent orders, the first five are shown in the order the service
        // gave them.
        const int shown = qMin(recentOrdersShown, int(snapshot.recentOrders.size()));
        for (int i = 0; i < shown; ++i) {
            column->addWidget(buildRecentOrder(i, snapshot.recentOrders.at(i)));
        }
    }
    column->addStretch();
    return content;
}

QWidget* DashboardScreen::buildHeaderCard(const DashboardSnapshot& snapshot)
{
    QFrame* card = makeCard(QStringLiteral("headerCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(22, 20, 22, 20);
    row->setSpacing(16);
    row->addWidget(makeBadge(WarehouseIcons::Glyph::warehouse, ui::colors::primary, 56));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(makeLabel(snapshot.warehouseName, QStringLiteral("warehouseName"), 1.5, true));
    titles->addWidget(
        makeLabel(QStringLiteral("لوحة تشغيل المذخر اليوم"), QStringLiteral("headerSubtitle"), 1.0, false, true));
    row->addLayout(titles, 1);

    // Each std::function is copied into its button's handler when the card is built, and an empty
    // one makes the button do nothing.
    const auto addAction = [this, row](const QString& text, const QString& name, std::function<void()> action) {
        auto* button = new QPushButton(text);
        button->setObjectName(name);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [action] {
            if (action) {
                action();
            }
        });
        row->addWidget(button);
    };
    addAction(QStringLiteral("الطلبات"), QStringLiteral("ordersButton"), m_actions.showOrders);
    addAction(QStringLiteral("المخزون"), QStringLiteral("inventoryButton"), m_actions.showInventory);
    addAction(QStringLiteral("العروض"), QStringLiteral("offersButton"), m_actions.openOffers);

    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("تحديث"));
    refresh->setIcon(WarehouseIcons::icon(WarehouseIcons::Glyph::refresh, ui::colors::selected, 22));
    refresh->setIconSize(QSize(22, 22));
    refresh->setCursor(Qt::PointingHandCursor);
    connect(refresh, &QToolButton::clicked, this, &DashboardScreen::reload);
    row->addWidget(refresh);
    return card;
}

QWidget* DashboardScreen::buildMetricTile(int index, const QString& label, const QString& value, const QColor& accent,
                                          int glyph)
{
    Q_UNUSED(index);
    // The caller names each tile metric_ followed by its key, so it is built without a name.
    QFrame* tile = makeCard(QString());
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(14);
    row->addWidget(makeBadge(WarehouseIcons::Glyph(glyph), accent, 48), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(makeLabel(value, QStringLiteral("metricValue"), 1.9, true));
    column->addWidget(makeLabel(label, QStringLiteral("metricLabel"), 0.95, false, true));
    row->addLayout(column, 1);
    return tile;
}

QWidget* DashboardScreen::buildRecentOrder(int index, const OrderSummary& order)
{
    const QColor color = orderStatusColor(order.status);
    // The name includes the order's position in the list, so tests can address the first, second
    // and later cards.
    QFrame* card = makeCard(QStringLiteral("recentOrder_%1").arg(index));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(14);
    row->addWidget(makeBadge(WarehouseIcons::Glyph::order, color, 44));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(makeLabel(order.orderNumber, QStringLiteral("orderTitle"), 1.05, true));
    titles->addWidget(makeLabel(order.pharmacyName + QStringLiteral(" • ") + orderStatusShortLabel(order.status),
                                QStringLiteral("orderSubtitle"), 1.0, false, true));
    row->addLayout(titles, 1);
    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(4);
    // Trailing, not left: Qt::AlignLeft is the leading edge, which right to left pulls the figures inwards.
    trailing->addWidget(makeLabel(formatIqd(order.totalIqd), QStringLiteral("orderTotal"), 1.0, true), 0,
                        Qt::AlignTrailing);
    auto* chip = makeLabel(packingStatusLabel(order.packingStatus), QStringLiteral("packingChip"), 0.85);
    // The chip's background is the status colour mixed with white at alpha 40, and its text uses
    // the full status colour.
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 2px 10px; }")
                            .arg(WarehouseIcons::paleTint(color, 40).name(), color.name()));
    trailing->addWidget(chip, 0, Qt::AlignTrailing);
    row->addLayout(trailing);
    return card;
}

QWidget* DashboardScreen::buildEmptyRecentOrders()
{
    QFrame* card = makeCard(QStringLiteral("recentOrdersEmpty"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 28, 20, 28);
    column->setSpacing(8);
    // Shown in place of the order cards when the snapshot has no recent orders.
    column->addWidget(makeBadge(WarehouseIcons::Glyph::empty, ui::colors::secondaryText, 56), 0, Qt::AlignHCenter);
    column->addWidget(makeLabel(QStringLiteral("لا توجد طلبات حالياً"), QStringLiteral("emptyTitle"), 1.1, true), 0,
                      Qt::AlignHCenter);
    column->addWidget(makeLabel(QStringLiteral("ستظهر الطلبات الجديدة هنا عند وصولها."), QStringLiteral("emptyText"),
                                1.0, false, true),
                      0, Qt::AlignHCenter);
    return card;
}

} // namespace talvo
