/*
 * Builds one member's card from its own copy of the member. The static text helpers give the
 * badge, subtitle and menu wording, and the constructor lays out a badge, two text lines and a
 * menu button. The two menu actions re-emit the stored copy as signals, so the page decides what
 * each one does.
 */
#include "TeamMemberCard.h"

#include "ui/CardText.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvo {

namespace {
const QString separator = QStringLiteral(" • ");
constexpr int badgeSize = 46;
} // namespace

QString TeamMemberCard::badgeText(const QString& name)
{
    if (name.isEmpty()) {
        return QStringLiteral("?");
    }
    // left(2) returns the whole string when it is shorter, so "Abc" gives "Ab" and a one-letter
    // name stays as it is.
    return name.left(2);
}

QString TeamMemberCard::subtitleText(const TeamMember& member)
{
    // Example: no job title, phone P, inactive, password change pending gives "موظف • P • موقوف •
    // بانتظار تغيير كلمة المرور".
    QString text = member.jobTitle.value_or(QStringLiteral("موظف")) + separator + member.phone + separator +
                   (member.isActive() ? QStringLiteral("نشط") : QStringLiteral("موقوف"));
    if (member.mustChangePassword) {
        text += separator + QStringLiteral("بانتظار تغيير كلمة المرور");
    }
    return text;
}

QString TeamMemberCard::statusActionText(const TeamMember& member)
{
    return member.isActive() ? QStringLiteral("إيقاف الحساب") : QStringLiteral("تفعيل الحساب");
}

TeamMemberCard::TeamMemberCard(const TeamMember& member, QWidget* parent) : QFrame(parent), m_member(member)
{
    // The membership id makes each card's object name distinct, so one member's card can be found
    // by name.
    setObjectName(QStringLiteral("memberCard_%1").arg(member.membershipId));
    setProperty("card", true);

    auto* badge = new QLabel(badgeText(member.name));
    badge->setObjectName(QStringLiteral("memberBadge"));
    badge->setTextFormat(Qt::PlainText);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(badgeSize, badgeSize);
    // Active members get the primary colour and others the secondary text colour. The background
    // is that colour at alpha 36 of 255, and a radius of half the 46-pixel size, 23, rounds the
    // badge into a circle.
    const QColor accent = member.isActive() ? ui::colors::primary : ui::colors::secondaryText;
    badge->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1,%2,%3,36); color: %4; border-radius: %5px; "
                                        "font-weight: bold; }")
                             .arg(accent.red())
                             .arg(accent.green())
                             .arg(accent.blue())
                             .arg(accent.name())
                             .arg(badgeSize / 2));

    // A Latin name or a job title alone still starts at the card's reading edge.
    auto* title = ui::CardText::make(member.name, QStringLiteral("memberName"), ui::CardText::Look::title);
    auto* subtitle =
        ui::CardText::make(subtitleText(member), QStringLiteral("memberSubtitle"), ui::CardText::Look::secondary);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("memberMenu"));
    m_statusAction = menu->addAction(statusActionText(member));
    m_statusAction->setObjectName(QStringLiteral("statusAction"));
    m_resetPasswordAction = menu->addAction(QStringLiteral("إعادة كلمة المرور"));
    m_resetPasswordAction->setObjectName(QStringLiteral("resetPasswordAction"));
    // The signals carry the card's own copy in m_member, not the constructor's argument, so what
    // they pass does not depend on the caller's object still existing.
    connect(m_statusAction, &QAction::triggered, this, [this] { emit statusChangeRequested(m_member); });
    connect(m_resetPasswordAction, &QAction::triggered, this, [this] { emit temporaryPasswordRequested(m_member); });

    auto* menuButton = new QToolButton;
    menuButton->setObjectName(QStringLiteral("memberMenuButton"));
    menuButton->setAccessibleName(QStringLiteral("خيارات ") + member.name);
    menuButton->setToolTip(QStringLiteral("خيارات"));
    menuButton->setIcon(ui::Icons::make(ui::Icons::Shape::more, ui::colors::secondaryText, true, 22));
    menuButton->setIconSize(QSize(22, 22));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setMenu(menu);
    menuButton->setCursor(Qt::PointingHandCursor);
    // Hides the drop-down arrow so only the "more" icon shows, with the menu opening on the first
    // press.
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(14);
    row->addWidget(badge);
    // Stretch 1 gives the text column all spare width, keeping the badge and menu button at their
    // own sizes.
    row->addLayout(texts, 1);
    row->addWidget(menuButton, 0, Qt::AlignVCenter);
}

} // namespace talvo
