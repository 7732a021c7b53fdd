/*
 * Builds the interim signed-in view: a header with the user's name and a text-only sign-out button
 * at its end. setSession only renames the header, and the moved callback runs on every click.
 */
#include "SignedInPage.h"

#include "shell/HomeHeader.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace talvo {

SignedInPage::SignedInPage(const UserSession& session, std::function<void()> signOut, QWidget* parent)
    : QWidget(parent)
    , m_header(new HomeHeader(QStringLiteral("إدارة الطلبات والمخزون"), session.name))
{
    setObjectName(QStringLiteral("signedInPage"));
    auto* signOutButton = new QToolButton;
    signOutButton->setObjectName(QStringLiteral("signOutButton"));
    signOutButton->setText(QStringLiteral("تسجيل الخروج"));
    signOutButton->setToolTip(QStringLiteral("تسجيل الخروج"));
    signOutButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    signOutButton->setCursor(Qt::PointingHandCursor);
    connect(signOutButton, &QToolButton::clicked, this, [signOut = std::move(signOut)] { signOut(); });
    m_header->addAction(signOutButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    // The stretch keeps the header at the top instead of letting it grow to fill the page.
    layout->addStretch();
}

void SignedInPage::setSession(const UserSession& session)
{
    m_header->setUserName(session.name);
}

} // namespace talvo
