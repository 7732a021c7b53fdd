#include "StockMovementsScreen.h"

#include "service/WarehouseService.h"
#include "ui/Bidi.h"
#include "ui/CardText.h"
#include "ui/Icons.h"
#include "ui/LoadingPage.h"
#include "ui/LocalTime.h"
#include "ui/PullToRefresh.h"
#include "ui/StateText.h"
#include "ui/Theme.h"
#include "warehouse/inventory/StockMovementType.h"
#include "service/FailureText.h"
#include "warehouse/common/WarehouseIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace talvo {

namespace {

const QColor outColor(0xEF, 0x44, 0x44);

// An arrow on a pale disc: down for stock that left, up for stock that came in or stayed.
QPixmap directionBadge(bool leaving, int size)
{
    return ui::Icons::draw(size, 2.0, [&](QPainter& painter) {
        const QColor color = leaving ? outColor : ui::colors::primary;
        painter.setPen(Qt::NoPen);
        painter.setBrush(WarehouseIcons::paleTint(color));
        painter.drawEllipse(QRectF(0, 0, size, size));
        QPen pen(color, size / 14.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        const qreal c = size / 2.0;
        const qreal h = size * 0.22;
        const qreal dir = leaving ? 1 : -1;
        painter.drawLine(QPointF(c, c - dir * h), QPointF(c, c + dir * h));
        painter.drawLine(QPointF(c - h * 0.7, c + dir * h * 0.3), QPointF(c, c + dir * h));
        painter.drawLine(QPointF(c + h * 0.7, c + dir * h * 0.3), QPointF(c, c + dir * h));
    });
}

} // namespace

StockMovementsScreen::StockMovementsScreen(WarehouseService& service, WarehouseProduct product, QWidget* parent)
    : ui::PageFrame(QStringLiteral("سجل حركات المخزون"), parent), m_service(service), m_product(std::move(product)),
      m_stack(new QStackedWidget), m_loadingPage(new ui::LoadingPage), m_errorLabel(ui::StateText::make(QStringLiteral("errorText")))
{
    setObjectName(QStringLiteral("stockMovementsScreen"));
    addRefreshAction();
    connect(this, &ui::PageFrame::refreshRequested, this, &StockMovementsScreen::reload);

    m_stack->setObjectName(QStringLiteral("movementsStack"));
    // The failure sits in a scrolling area so that pulling down still retries.
    m_errorPage = scrolling(m_errorLabel, QStringLiteral("errorPage"));
    auto* emptyText = ui::StateText::make(QStringLiteral("emptyText"));
    emptyText->setText(QStringLiteral("لا توجد حركات مسجلة لهذه المادة."));
    m_emptyPage = scrolling(emptyText, QStringLiteral("emptyPage"));
    m_historyPage = scrolling(new QWidget, QStringLiteral("historyPage"));
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_errorPage);
    m_stack->addWidget(m_emptyPage);
    m_stack->addWidget(m_historyPage);
    setContent(m_stack);
    reload();
}

QScrollArea* StockMovementsScreen::scrolling(QWidget* content, const QString& objectName)
{
    auto* area = new QScrollArea;
    area->setObjectName(objectName);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    auto* pull = new ui::PullToRefresh(area);
    connect(pull, &ui::PullToRefresh::refreshRequested, this, &StockMovementsScreen::reload);
    return area;
}

QString StockMovementsScreen::timeText(const std::optional<QString>& createdAt)
{
    if (!createdAt || createdAt->isEmpty()) {
        return QStringLiteral("—");
    }
    return ui::LocalTime::text(*createdAt);
}

QString StockMovementsScreen::deltaText(qint64 delta)
{
    return delta >= 0 ? QStringLiteral("+") + QString::number(delta) : QString::number(delta);
}

QString StockMovementsScreen::subtitle(const StockMovement& movement)
{
    const QString reason =
        movement.reason && !movement.reason->isEmpty() ? *movement.reason : QStringLiteral("بدون ملاحظة");
    QString text = ui::Bidi::rightToLeft(reason) + QLatin1Char('\n') + ui::Bidi::leftToRight(timeText(movement.createdAt));
    if (movement.createdByName && !movement.createdByName->isEmpty()) {
        text += QStringLiteral(" • ") + *movement.createdByName;
    }
    return text;
}

void StockMovementsScreen::reload()
{
    doReload();
}

QCoro::Task<> StockMovementsScreen::doReload()
{
    QPointer<StockMovementsScreen> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_stack->setCurrentWidget(m_loadingPage);
    std::optional<QString> failure;
    QList<StockMovement> movements;
    try {
        movements = co_await m_service.listStockMovements(m_product.id);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self || generation != m_generation) {
        co_return;
    }
    m_loading = false;
    m_errorText = failure;
    if (failure) {
        m_errorLabel->setText(*failure);
        m_stack->setCurrentWidget(m_errorPage);
        co_return;
    }
    m_movements = std::move(movements);
    if (m_movements.isEmpty()) {
        m_stack->setCurrentWidget(m_emptyPage);
        co_return;
    }
    m_historyPage->setWidget(buildHistory());
    m_stack->setCurrentWidget(m_historyPage);
}

QWidget* StockMovementsScreen::buildHistory() const
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("historyContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(12);

    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("historyHeader"));
    header->setProperty("card", true);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 16, 20, 16);
    headerRow->setSpacing(14);
    auto* productBadge = new QLabel;
    productBadge->setPixmap(WarehouseIcons::badge(WarehouseIcons::Glyph::product, ui::colors::primary, 48));
    headerRow->addWidget(productBadge, 0, Qt::AlignTop);
    auto* headerTexts = new QVBoxLayout;
    headerTexts->addWidget(ui::CardText::make(m_product.name, QStringLiteral("productName"), ui::CardText::Look::title));
    headerTexts->addWidget(
        ui::CardText::make(QStringLiteral("المتوفر حالياً: ") + QString::number(m_product.availableQuantity),
                           QStringLiteral("availableNow"), ui::CardText::Look::secondary));
    headerRow->addLayout(headerTexts, 1);
    column->addWidget(header);

    int index = 0;
    for (const StockMovement& movement : m_movements) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("movement_%1").arg(index++));
        card->setProperty("card", true);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(18, 12, 18, 12);
        row->setSpacing(14);
        auto* badge = new QLabel;
        badge->setObjectName(QStringLiteral("movementIcon"));
        badge->setProperty("leaving", movement.quantityDelta < 0);
        badge->setPixmap(directionBadge(movement.quantityDelta < 0, 40));
        row->addWidget(badge, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(ui::CardText::make(StockMovementType::historyLabel(movement.movementType),
                                            QStringLiteral("movementTitle"), ui::CardText::Look::title));
        texts->addWidget(
            ui::CardText::make(subtitle(movement), QStringLiteral("movementSubtitle"), ui::CardText::Look::secondary));
        row->addLayout(texts, 1);
        auto* figures = new QVBoxLayout;
        figures->setSpacing(2);
        auto* delta = ui::CardText::make(ui::Bidi::leftToRight(deltaText(movement.quantityDelta)),
                                         QStringLiteral("movementDelta"), ui::CardText::Look::amount);
        delta->setAlignment(Qt::AlignCenter);
        delta->setStyleSheet(QStringLiteral("color: %1;").arg(
            (movement.quantityDelta < 0 ? outColor : ui::colors::selected).name()));
        // Read right to left: the stock before, then the arrow pointing on to the stock after. Without the mark
        // a line of digits alone is laid out left to right and the arrow would point back to the stock before.
        auto* stock = ui::CardText::make(ui::Bidi::rightToLeft(QString::number(movement.stockBefore) +
                                                               QStringLiteral(" ← ") +
                                                               QString::number(movement.stockAfter)),
                                         QStringLiteral("movementStock"), ui::CardText::Look::secondary);
        stock->setWordWrap(false);
        stock->setAlignment(Qt::AlignCenter);
        figures->addWidget(delta);
        figures->addWidget(stock);
        row->addLayout(figures);
        column->addWidget(card);
    }
    column->addStretch();
    return content;
}

} // namespace talvo
