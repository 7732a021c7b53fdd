/*
 * Builds the screen shown while the user's warehouse awaits approval: a header with the pending
 * subtitle, the user's name and a sign-out button at its far end, above a centred card that
 * explains the wait. HomeShell takes this header through header() so that its setSession can still
 * update the name; the header sits in this screen's layout, so the screen keeps it.
 */
#include "PendingApprovalScreen.h"

#include "shell/HomeHeader.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvo {

PendingApprovalScreen::PendingApprovalScreen(const UserSession& session, std::function<void()> signOut,
                                             QWidget* parent)
    : QWidget(parent)
    , m_header(new HomeHeader(QStringLiteral("بانتظار الاعتماد"), session.name))
{
    setObjectName(QStringLiteral("pendingApprovalScreen"));
    auto* signOutButton = new QToolButton;
    signOutButton->setObjectName(QStringLiteral("signOutButton"));
    signOutButton->setToolTip(QStringLiteral("تسجيل الخروج"));
    signOutButton->setAccessibleName(QStringLiteral("تسجيل الخروج"));
    signOutButton->setIcon(ui::Icons::make(ui::Icons::Shape::signOut, ui::colors::text));
    signOutButton->setIconSize(QSize(26, 26));
    // The callback is moved into the lambda, so the button holds its own copy for the screen's
    // life and calls it on each click; sign-out is the only action offered.
    connect(signOutButton, &QToolButton::clicked, this, [signOut = std::move(signOut)] { signOut(); });
    m_header->addAction(signOutButton);

    auto* card = new QFrame;
    card->setProperty("card", true);
    card->setMaximumWidth(520);
    auto* icon = new QLabel;
    icon->setPixmap(ui::Icons::make(ui::Icons::Shape::waiting, QColor(0xF5, 0x9E, 0x0B), false, 56).pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("حساب المذخر قيد المراجعة"));
    title->setObjectName(QStringLiteral("pendingTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setBold(true);
    // Scales the inherited size, so a 10 pt font becomes 13 pt and the title keeps following the
    // theme.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);
    auto* text = new QLabel(QStringLiteral("لا يمكن تشغيل المخزون أو مراجعة الطلبات قبل اعتماد الإدارة."));
    text->setObjectName(QStringLiteral("pendingText"));
    text->setProperty("secondary", true);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(32, 32, 32, 32);
    cardLayout->setSpacing(12);
    cardLayout->addWidget(icon);
    cardLayout->addWidget(title);
    cardLayout->addWidget(text);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    // The stretches above and below the card centre it vertically; with AlignHCenter and the 520
    // maximum width, it stays a narrow card on wide windows instead of spanning them.
    layout->addStretch();
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace talvo
