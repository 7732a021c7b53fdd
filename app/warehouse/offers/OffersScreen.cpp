/*
 * Lists the warehouse's offers a page at a time and lets the user switch each one on or off. A
 * PagedList pulls pages through fetchPage from WarehouseService; OfferListModel and
 * OfferRowDelegate show them under an explanation card. A switch click, or Enter or Space on the
 * current row, goes through requestActive to doSetActive. That method writes the new state to the
 * service, then reloads as many pages as were read. The switch is painted from the listed offers,
 * so it changes when that reload brings the new state back.
 */
#include "OffersScreen.h"

#include "service/FailureText.h"
#include "service/WarehouseService.h"
#include "ui/CardList.h"
#include "ui/CardText.h"
#include "ui/LocalTime.h"
#include "ui/PagedListView.h"
#include "ui/RefreshButton.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/common/ReadOrigin.h"
#include "warehouse/common/WarehouseIcons.h"
#include "warehouse/offers/OfferListModel.h"
#include "warehouse/offers/OfferRowDelegate.h"
#include "warehouse/offers/OfferType.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace talvo {

namespace {

// An offer is keyed by its id alone.
QString offerKey(const Offer& offer)
{
    return QString::number(offer.id);
}

} // namespace

QString OffersScreen::subtitle(const Offer& offer)
{
    return QStringLiteral("النوع: ") + offerTypeLabel(offer.offerType) + QStringLiteral(" • حد الكمية: ") +
           QString::number(offer.minQuantity) + QStringLiteral("\nمن ") + ui::LocalTime::inLine(offer.startsAt) +
           QStringLiteral(" إلى ") + ui::LocalTime::inLine(offer.endsAt);
}

// Members are built in declaration order. m_model and m_paged take *m_list, and m_delegate is
// parented to m_view, so each must already exist when used here.
OffersScreen::OffersScreen(WarehouseService& service, QWidget* parent)
    : ui::PageFrame(QStringLiteral("العروض التجارية"), parent), m_service(service),
      m_list(new ui::PagedList<Offer>([this](qint64 page) { return fetchPage(page); }, &offerKey, &failureText, this)),
      m_model(new OfferListModel(*m_list, this)), m_view(new QListView), m_delegate(new OfferRowDelegate(m_view)),
      m_paged(new ui::PagedListView(*m_list, m_view))
{
    setObjectName(QStringLiteral("offersScreen"));
    auto* refresh = new ui::RefreshButton;
    connect(refresh, &QToolButton::clicked, this, &OffersScreen::reload);
    addTitleAction(refresh);

    m_view->setObjectName(QStringLiteral("offersRows"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setUniformItemSizes(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("QListView#offersRows { background: transparent; }"));
    // The filter sees Enter and Space on the list before the view acts on them (see eventFilter).
    m_view->installEventFilter(this);
    // The row's state is read when the click arrives, so the click asks for the opposite of what
    // the model holds then. A row with no offer behind it does nothing.
    connect(m_delegate, &OfferRowDelegate::switchClicked, this, [this](int row) {
        if (const Offer* offer = m_model->rowAt(m_model->index(row))) {
            requestActive(row, !offer->isActive);
        }
    });
    // The list's first-page settlement is passed on as this screen's loadSettled.
    connect(m_list, &ui::PagedListBase::firstPageSettled, this, &OffersScreen::loadSettled);
    m_paged->setContentMargins(28, 12, 28, 0);
    m_paged->setNames(QStringLiteral("offersStack"), QStringLiteral("offersList"));
    // A factory is given rather than a widget, so the view can build the explanation card whenever
    // it needs one, with offers or without.
    m_paged->setHeaderAlsoWhenEmpty([this] { return buildExplanation(); });
    setContent(m_paged);
    reload();
}

OffersScreen::~OffersScreen() = default;

QWidget* OffersScreen::buildExplanation()
{
    // The page's first card, above the offers and also alone when there are none.
    const ui::CardList::Card intro = ui::CardList::newCard(QStringLiteral("offersExplanation"));
    auto* icon = new QLabel;
    icon->setPixmap(WarehouseIcons::badge(WarehouseIcons::Glyph::sales, ui::colors::selected, 40));
    intro.row->addWidget(icon, 0, Qt::AlignTop);
    intro.row->addWidget(
        ui::CardText::make(explanation, QStringLiteral("explanationText"), ui::CardText::Look::secondary), 1);
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    // The 1-pixel side margins equal the 1-pixel inset of the row cards in OfferRowDelegate.
    layout->setContentsMargins(1, 0, 1, 4);
    layout->addWidget(intro.frame);
    return holder;
}

bool OffersScreen::isLoading() const
{
    return m_list->isReadingFirstPage();
}

std::optional<QString> OffersScreen::errorText() const
{
    return m_list->firstPageFailure();
}

const QList<Offer>& OffersScreen::offers() const
{
    return m_list->rows();
}

QRect OffersScreen::switchRect(int index) const
{
    // An empty row rectangle, such as the one for an index past the last row, gives an empty
    // result rather than a switch placed from nothing.
    const QRect rowRect = m_view->visualRect(m_model->index(index));
    return rowRect.isEmpty() ? QRect() : OfferRowDelegate::switchRect(rowRect, m_view->layoutDirection());
}

void OffersScreen::keyPressEvent(QKeyEvent* event)
{
    // F5 reloads from anywhere on the page; other keys go on to the frame.
    if (event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    ui::PageFrame::keyPressEvent(event);
}

bool OffersScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        // Enter, keypad Enter and Space all toggle the current row.
        const bool toggle = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        if (toggle && m_view->currentIndex().isValid()) {
            // A held key asks once: its repeats would switch the offer back and forth as each reload lands.
            if (!press->isAutoRepeat()) {
                const int row = m_view->currentIndex().row();
                requestActive(row, !offers().at(row).isActive);
            }
            // True is returned even for the repeats that were skipped, so the view never gets
            // these keys while a row is current.
            return true;
        }
    }
    return ui::PageFrame::eventFilter(watched, event);
}

void OffersScreen::reload()
{
    m_list->reload();
}

QCoro::Task<ui::FetchedPage<Offer>> OffersScreen::fetchPage(qint64 page)
{
    ListPage<Offer> answer = co_await m_service.listOffers(page);
    ui::FetchedPage<Offer> fetched;
    fetched.origin = lastReadOrigin();
    fetched.rows = std::move(answer.items);
    fetched.currentPage = answer.page.currentPage;
    fetched.lastPage = answer.page.lastPage;
    co_return fetched;
}

void OffersScreen::requestActive(int index, bool active)
{
    // A position outside the rows listed now, such as -1 or one past the end, is ignored.
    if (index < 0 || index >= offers().size()) {
        return;
    }
    // Only the id is passed on. The list may reload while the write is pending, and the row can
    // move.
    doSetActive(offers().at(index).id, active);
}

QCoro::Task<> OffersScreen::doSetActive(qint64 offerId, bool active)
{
    // The screen can be destroyed while the write is awaited. self then becomes null, and nothing
    // on the screen is touched.
    QPointer<OffersScreen> self(this);
    try {
        co_await m_service.setOfferActive(offerId, active);
    } catch (...) {
        // The switch stays where it was; the user learns why, also when the write was refused locally.
        const QString text = failureText(std::current_exception());
        qWarning() << "offer not switched:" << text;
        if (self) {
            ui::TransientMessage::show(this, text);
        }
        co_return;
    }
    // The list reloads only if the screen still exists. Example: after scrolling through three
    // pages, lastPageRead is 3 and three pages are read again; with none read yet, max gives 1.
    if (self) {
        // As many pages as were listed, so that the offer switched is still there to show its new state.
        m_list->reloadPages(std::max<qint64>(1, m_list->lastPageRead()));
    }
}

} // namespace talvo
