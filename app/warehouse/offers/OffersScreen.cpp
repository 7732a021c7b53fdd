#include "OffersScreen.h"

#include "service/WarehouseService.h"
#include "ui/CardList.h"
#include "ui/CardText.h"
#include "ui/LoadingPage.h"
#include "ui/LocalTime.h"
#include "ui/RefreshButton.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "ui/TransientMessage.h"
#include "service/FailureText.h"
#include "warehouse/offers/OfferType.h"
#include "warehouse/common/WarehouseIcons.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvo {


QString OffersScreen::subtitle(const Offer& offer)
{
    return QStringLiteral("النوع: ") + offerTypeLabel(offer.offerType) + QStringLiteral(" • حد الكمية: ") +
           QString::number(offer.minQuantity) + QStringLiteral("\nمن ") + ui::LocalTime::inLine(offer.startsAt) +
           QStringLiteral(" إلى ") + ui::LocalTime::inLine(offer.endsAt);
}

OffersScreen::OffersScreen(WarehouseService& service, QWidget* parent)
    : ui::PageFrame(QStringLiteral("العروض التجارية"), parent), m_service(service), m_stack(new QStackedWidget),
      m_loadingPage(new ui::LoadingPage), m_errorLabel(new QLabel), m_list(new ui::CardList)
{
    setObjectName(QStringLiteral("offersScreen"));
    auto* refresh = new ui::RefreshButton;
    connect(refresh, &QToolButton::clicked, this, &OffersScreen::reload);
    addTitleAction(refresh);

    m_stack->setObjectName(QStringLiteral("offersStack"));
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_list->setObjectName(QStringLiteral("offersList"));
    connect(m_list, &ui::CardList::refreshRequested, this, &OffersScreen::reload);
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_errorLabel);
    m_stack->addWidget(m_list);
    setContent(m_stack);
    render();
    reload();
}

void OffersScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    ui::PageFrame::keyPressEvent(event);
}

void OffersScreen::reload()
{
    doReload();
}

QCoro::Task<> OffersScreen::doReload()
{
    QPointer<OffersScreen> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_errorText.reset();
    render();
    try {
        QList<Offer> offers = co_await m_service.listOffers();
        if (!self || generation != m_generation) {
            co_return;
        }
        m_offers = std::move(offers);
        fillList();
    } catch (...) {
        const QString text = failureText(std::current_exception());
        qWarning() << "offers not loaded:" << text;
        if (!self || generation != m_generation) {
            co_return;
        }
        m_errorText = text;
    }
    m_loading = false;
    render();
}

void OffersScreen::render()
{
    if (m_loading) {
        m_stack->setCurrentWidget(m_loadingPage);
    } else if (m_errorText) {
        m_errorLabel->setText(*m_errorText);
        m_stack->setCurrentWidget(m_errorLabel);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
}

void OffersScreen::fillList()
{
    m_list->clear();
    const ui::CardList::Card intro = ui::CardList::newCard(QStringLiteral("offersExplanation"));
    auto* icon = new QLabel;
    icon->setPixmap(WarehouseIcons::badge(WarehouseIcons::Glyph::sales, ui::colors::selected, 40));
    intro.row->addWidget(icon, 0, Qt::AlignTop);
    intro.row->addWidget(
        ui::CardText::make(explanation, QStringLiteral("explanationText"), ui::CardText::Look::secondary), 1);
    m_list->addCard(intro.frame);
    for (int i = 0; i < m_offers.size(); ++i) {
        m_list->addCard(buildOfferCard(m_offers.at(i), i));
    }
}

QWidget* OffersScreen::buildOfferCard(const Offer& offer, int index)
{
    const ui::CardList::Card card = ui::CardList::newCard(QStringLiteral("offer_%1").arg(index));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(ui::CardText::make(offer.title, QStringLiteral("offerTitle"), ui::CardText::Look::title));
    texts->addWidget(
        ui::CardText::make(subtitle(offer), QStringLiteral("offerSubtitle"), ui::CardText::Look::secondary));
    auto* toggle = new ui::ToggleSwitch;
    toggle->setObjectName(QStringLiteral("offerSwitch"));
    toggle->setAccessibleName(offer.title);
    toggle->setOn(offer.isActive);
    connect(toggle, &ui::ToggleSwitch::toggleRequested, this, [this, index](bool wanted) { requestActive(index, wanted); });
    card.row->addLayout(texts, 1);
    card.row->addWidget(toggle, 0, Qt::AlignVCenter);
    return card.frame;
}

void OffersScreen::requestActive(int index, bool active)
{
    if (index < 0 || index >= m_offers.size()) {
        return;
    }
    doSetActive(m_offers.at(index).id, active);
}

QCoro::Task<> OffersScreen::doSetActive(qint64 offerId, bool active)
{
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
    if (self) {
        reload();
    }
}

} // namespace talvo
