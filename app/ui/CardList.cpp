/*
 * A scroll area holding one vertical layout of cards inside a width-limited column. clear,
 * addCard, cardCount and cardAt all act on that one layout, and the pull-to-refresh helper's
 * request is passed on as the list's own signal.
 */
#include "CardList.h"

#include "ui/PullToRefresh.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvo::ui {

namespace {
// Wider windows leave the column at this width, with the spare space placed around it by the
// horizontal layout.
constexpr int maximumColumnWidth = 900;
}

CardList::CardList(QWidget* parent) : QScrollArea(parent), m_column(new QVBoxLayout)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The content is resized to the area's width, so only vertical scrolling is ever needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("cardListContent"));
    auto* centred = new QHBoxLayout(inner);
    centred->setContentsMargins(24, 16, 24, 24);
    auto* limited = new QWidget;
    limited->setMaximumWidth(maximumColumnWidth);
    auto* outer = new QVBoxLayout(limited);
    outer->setContentsMargins(0, 0, 0, 0);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    outer->addLayout(m_column);
    // The stretch under the cards keeps a short list at the top instead of spread down the page.
    outer->addStretch();
    centred->addWidget(limited);
    setWidget(inner);
    auto* pull = new PullToRefresh(this);
    connect(pull, &PullToRefresh::refreshRequested, this, &CardList::refreshRequested);
}

CardList::Card CardList::newCard(const QString& objectName)
{
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setProperty("card", true);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(14);
    return {frame, row};
}

void CardList::clear()
{
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* card = item->widget()) {
            // A card may be clearing the list from inside one of its own signals, so it goes later; out of the
            // list at once, so that nothing finds it meanwhile.
            card->hide();
            card->setParent(nullptr);
            card->deleteLater();
        }
        // Deleting the layout item leaves its widget alone, which is why the card was detached and
        // scheduled for deletion first.
        delete item;
    }
}

void CardList::addCard(QWidget* card)
{
    m_column->addWidget(card);
}

int CardList::cardCount() const
{
    return m_column->count();
}

QWidget* CardList::cardAt(int index) const
{
    QLayoutItem* item = m_column->itemAt(index);
    // An index outside the column gives null.
    return item ? item->widget() : nullptr;
}

} // namespace talvo::ui
