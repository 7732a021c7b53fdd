/*
 * Builds a centred card with a bold title, a secondary message, a layout for the page's own
 * buttons and a flat sign-out button at the bottom. Owners fill the texts through title() and
 * message() and add buttons through addControl.
 */
#include "LocationNoticePage.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvo {

LocationNoticePage::LocationNoticePage(const QString& titleName, const QString& messageName, QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel)
    , m_message(new QLabel)
    , m_signOut(new QPushButton(QStringLiteral("تسجيل الخروج")))
    , m_controls(new QVBoxLayout)
{
    m_title->setObjectName(titleName);
    // Messages may come from the service: shown as sent, never read as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    m_title->setFont(font);
    m_message->setObjectName(messageName);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setProperty("secondary", true);
    m_signOut->setObjectName(QStringLiteral("signOutButton"));
    m_signOut->setFlat(true);
    // The sign-out button looks like plain text and turns grey when disabled, which is how the
    // gate and the guard show a sign-out in progress.
    m_signOut->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"
                                            "QPushButton:disabled { color: #9CA3AF; background: transparent; }"));
    m_controls->setSpacing(10);

    auto* card = new QFrame;
    card->setProperty("card", true);
    card->setMinimumWidth(460);
    card->setMaximumWidth(560);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(32, 28, 32, 24);
    cardLayout->setSpacing(14);
    cardLayout->addWidget(m_title);
    cardLayout->addWidget(m_message);
    cardLayout->addSpacing(6);
    cardLayout->addLayout(m_controls);
    cardLayout->addWidget(m_signOut, 0, Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    // Stretches of 1 above and 2 below put the card a third of the way down the free height rather
    // than in the exact middle.
    layout->addStretch(1);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

void LocationNoticePage::addControl(QWidget* control)
{
    // Controls land between the message and the sign-out button because m_controls sits there in
    // the card layout.
    m_controls->addWidget(control);
}

} // namespace talvo
