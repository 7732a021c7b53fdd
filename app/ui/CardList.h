#pragma once

#include <QScrollArea>

class QFrame;
class QHBoxLayout;
class QVBoxLayout;

namespace talvo::ui {

// A scrolling column of cards, centred and no wider than reads well, that can be pulled down (or F5) to ask
// for a refresh. The screens that show one card per record fill it anew after every load.
class CardList : public QScrollArea
{
    Q_OBJECT

public:
    explicit CardList(QWidget* parent = nullptr);

    struct Card
    {
        QFrame* frame;
        QHBoxLayout* row;
    };
    // A white card laid out as one row with the list's spacing; the caller fills the row and adds the card.
    static Card newCard(const QString& objectName);

    // Removes and deletes every card.
    void clear();
    // Takes ownership of the card and puts it under the others.
    void addCard(QWidget* card);
    int cardCount() const;
    QWidget* cardAt(int index) const;

signals:
    void refreshRequested();

private:
    QVBoxLayout* m_column;
};

} // namespace talvo::ui
