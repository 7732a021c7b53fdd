/*
 * Shows one product's stock movement history as a paged list under a card with the product's name
 * and available quantity. A PagedList pulls its pages through fetchPage, which asks
 * WarehouseService for this product's movements. MovementListModel exposes the rows the list
 * holds, MovementRowDelegate paints them, and PagedListView holds the list, its header and the
 * page set for when there are no movements. The static helpers build the row texts. The
 * constructor, reload and the refresh action all start the list's own reload.
 */
#include "StockMovementsScreen.h"

#include "service/FailureText.h"
#include "service/WarehouseService.h"
#include "ui/Bidi.h"
#include "ui/CardText.h"
#include "ui/LocalTime.h"
#include "ui/PagedListView.h"
#include "ui/StateText.h"
#include "ui/Theme.h"
#include "warehouse/common/ReadOrigin.h"
#include "warehouse/common/WarehouseIcons.h"
#include "warehouse/inventory/MovementListModel.h"
#include "warehouse/inventory/MovementRowDelegate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvo {

// Members are built in declaration order, and that order matters: the model and the paged view
// both take *m_list, so m_list must exist first. The key lambda names a movement by its id as text
// and gives an empty key to any movement whose id is not positive.
StockMovementsScreen::StockMovementsScreen(WarehouseService& service, WarehouseProduct product, QWidget* parent)
    : ui::PageFrame(QStringLiteral("سجل حركات المخزون"), parent), m_service(service), m_product(std::move(product)),
      m_list(new ui::PagedList<StockMovement>([this](qint64 page) { return fetchPage(page); },
                                              [](const StockMovement& m) {
                                                  return m.id > 0 ? QString::number(m.id) : QString();
                                              },
                                              &failureText, this)),
      m_model(new MovementListModel(*m_list, this)), m_view(new QListView),
      m_paged(new ui::PagedListView(*m_list, m_view))
{
    setObjectName(QStringLiteral("stockMovementsScreen"));
    addRefreshAction();
    // The frame's refresh request goes straight to the list's reload, the same as this screen's
    // reload slot.
    connect(this, &ui::PageFrame::refreshRequested, m_list, &ui::PagedListBase::reload);

    m_view->setObjectName(QStringLiteral("movementsList"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new MovementRowDelegate(m_view));
    // Every row has the same height, so the view can size all rows from one and skip measuring the
    // rest.
    m_view->setUniformItemSizes(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSpacing(0);
    // The viewport's own fill and the list's background are both turned off, so the page behind
    // shows through between the row cards.
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setStyleSheet(QStringLiteral("QListView#movementsList { background: transparent; }"));

    m_paged->setContentMargins(32, 0, 32, 0);
    m_paged->setNames(QStringLiteral("movementsStack"), QStringLiteral("historyPage"));
    m_paged->setHeader(buildHeader());
    auto* emptyText = ui::StateText::make(QStringLiteral("emptyText"));
    emptyText->setText(QStringLiteral("لا توجد حركات مسجلة لهذه المادة."));
    auto* emptyPage = new QScrollArea;
    emptyPage->setObjectName(QStringLiteral("emptyPage"));
    emptyPage->setWidgetResizable(true);
    emptyPage->setFrameShape(QFrame::NoFrame);
    emptyPage->setWidget(emptyText);
    // This page stands in for the list when there are no movements. The scroll area lets a long
    // text still be scrolled in a small window.
    m_paged->setEmptyPage(emptyPage);
    setContent(m_paged);
    // The first page's read starts from the constructor.
    reload();
}

StockMovementsScreen::~StockMovementsScreen() = default;

bool StockMovementsScreen::isLoading() const
{
    return m_list->isReadingFirstPage();
}

std::optional<QString> StockMovementsScreen::errorText() const
{
    return m_list->firstPageFailure();
}

const QList<StockMovement>& StockMovementsScreen::movements() const
{
    return m_list->rows();
}

QString StockMovementsScreen::timeText(const std::optional<QString>& createdAt)
{
    // A missing time and an empty one are treated alike: both give "—" rather than an empty line.
    if (!createdAt || createdAt->isEmpty()) {
        return QStringLiteral("—");
    }
    return ui::LocalTime::text(*createdAt);
}

QString StockMovementsScreen::deltaText(qint64 delta)
{
    // Zero takes the plus sign like an increase: 5 gives "+5", 0 gives "+0", and -3 keeps its own
    // minus as "-3".
    return delta >= 0 ? QStringLiteral("+") + QString::number(delta) : QString::number(delta);
}

QString StockMovementsScreen::subtitle(const StockMovement& movement)
{
    // The row shows the reason on one line and the time on the next: a reason written over several lines
    // would push the time and its creator out of the row.
    QString reason = movement.reason && !movement.reason->isEmpty() ? *movement.reason : QStringLiteral("بدون ملاحظة");
    // Both CR and LF become spaces, so a "\r\n" line end leaves two spaces. After this, the only
    // break in the text is the one added below, between the reason and the time.
    reason.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString text = ui::Bidi::rightToLeft(reason) + QLatin1Char('\n') + ui::Bidi::leftToRight(timeText(movement.createdAt));
    // A missing or empty creator name adds nothing, and the second line then ends at the time.
    if (movement.createdByName && !movement.createdByName->isEmpty()) {
        text += QStringLiteral(" • ") + *movement.createdByName;
    }
    return text;
}

void StockMovementsScreen::reload()
{
    m_list->reload();
}

QCoro::Task<ui::FetchedPage<StockMovement>> StockMovementsScreen::fetchPage(qint64 page)
{
    // Asks for one page of movements for the product id captured when the screen was made.
    ListPage<StockMovement> answer = co_await m_service.listStockMovements(m_product.id, page);
    ui::FetchedPage<StockMovement> fetched;
    // Read straight after the await resumes, with no other code run in between, so it is the
    // origin as it stands when this page's answer arrives.
    fetched.origin = lastReadOrigin();
    fetched.rows = std::move(answer.items);
    fetched.currentPage = answer.page.currentPage;
    fetched.lastPage = answer.page.lastPage;
    co_return fetched;
}

// Called once, from the constructor. The quantity shown is therefore the one m_product held then,
// and reloading the history does not change it.
QWidget* StockMovementsScreen::buildHeader() const
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 24, 0, 8);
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
    return holder;
}

} // namespace talvo
