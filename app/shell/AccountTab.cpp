/*
 * Builds the account tab: a card with the user's name and warehouse, a column of pressable section
 * cards that open pages through the Pages callbacks, and a sign-out button, all centred in a
 * scroll area at most 760 wide. Which cards appear is decided once, in the constructor, from the
 * session given then; the team card is added only when the session has an approved warehouse id.
 * setSession later rewrites just the name and warehouse lines, so the set of cards never changes
 * after construction. The two static helpers pick the warehouse name, each with its own Arabic
 * fallback for a missing or empty name.
 */
#include "AccountTab.h"

#include "ui/CardButton.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvo {

namespace {
// scale multiplies the label's default point size, so the default 1.1 turns 10pt into 11pt.
QLabel* boldLabel(const QString& text, qreal scale = 1.1)
{
    auto* label = new QLabel(text);
    // The user's and the organization's names come from the service.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

QLabel* secondaryLabel(const QString& text)
{
    auto* label = new QLabel(text);
    // Plain text, as in boldLabel, so the subtitles and service texts are shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("secondary", true);
    label->setWordWrap(true);
    return label;
}

// A pressable card: accent-coloured icon, title and subtitle.
ui::CardButton* sectionCard(const QString& objectName, const QString& title, const QString& subtitle,
                            ui::Icons::Shape shape, const QColor& accent)
{
    auto* card = new ui::CardButton;
    card->setObjectName(objectName);
    card->setAccessibleName(title);
    // Qt style sheets write a namespaced class as "ui--CardButton"; the border takes the accent
    // colour on hover and on keyboard focus.
    card->setStyleSheet(QStringLiteral("ui--CardButton:hover, ui--CardButton:focus { border-color: %1; }").arg(accent.name()));
    auto* icon = new QLabel;
    icon->setPixmap(ui::Icons::make(shape, accent, true, 28).pixmap(28, 28));
    icon->setFixedSize(48, 48);
    icon->setAlignment(Qt::AlignCenter);
    // The icon's background is the accent at an alpha of 30 out of 255; the finance blue gives
    // rgba(37,99,235,30).
    icon->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,30); border-radius: 12px;")
                            .arg(accent.red())
                            .arg(accent.green())
                            .arg(accent.blue()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(boldLabel(title, 1.0));
    texts->addWidget(secondaryLabel(subtitle));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    row->addWidget(icon);
    row->addLayout(texts, 1);
    // Runs after the layout has reparented the labels to the card, so findChildren finds them;
    // mouse events then pass through, and a click on any text still presses the card.
    for (QLabel* label : card->findChildren<QLabel*>()) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return card;
}
} // namespace

// A missing name and an empty name both give the fallback.
QString AccountTab::teamOrganizationName(const UserSession& session)
{
    const std::optional<QString> name = session.approvedWarehouseName();
    return name && !name->isEmpty() ? *name : QStringLiteral("المذخر");
}

QString AccountTab::warehouseLine(const UserSession& session)
{
    const std::optional<QString> name = session.approvedWarehouseName();
    return name && !name->isEmpty() ? *name : QStringLiteral("حساب مذخر معتمد");
}

AccountTab::AccountTab(const UserSession& session, Pages pages, std::function<void()> signOut, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("accountTab"));

    auto* accountCard = new QFrame;
    accountCard->setObjectName(QStringLiteral("accountCard"));
    accountCard->setProperty("card", true);
    auto* cardLayout = new QVBoxLayout(accountCard);
    cardLayout->setContentsMargins(20, 18, 20, 18);
    m_name = boldLabel(session.name, 1.3);
    m_name->setObjectName(QStringLiteral("accountName"));
    // Built through the same helper that setSession uses, so the first text and later updates
    // follow one rule.
    m_warehouse = secondaryLabel(warehouseLine(session));
    m_warehouse->setObjectName(QStringLiteral("accountWarehouse"));
    auto* verifiedRow = new QHBoxLayout;
    auto* verifiedIcon = new QLabel;
    verifiedIcon->setPixmap(ui::Icons::make(ui::Icons::Shape::verified, ui::colors::primary, false, 20).pixmap(20, 20));
    auto* verifiedText = new QLabel(QStringLiteral("الحساب معتمد وجاهز لإدارة العمليات"));
    verifiedText->setStyleSheet(QStringLiteral("color: #008F83;"));
    verifiedRow->addWidget(verifiedIcon);
    verifiedRow->addWidget(verifiedText, 1);
    cardLayout->addWidget(m_name);
    cardLayout->addWidget(m_warehouse);
    cardLayout->addSpacing(6);
    cardLayout->addLayout(verifiedRow);

    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    column->addWidget(accountCard);
    column->addSpacing(10);
    column->addWidget(boldLabel(QStringLiteral("إدارة الحساب")));
    column->addWidget(secondaryLabel(QStringLiteral("المالية والعروض والموظفون والأمان")));

    // An empty callback leaves its card visible but inert, because the lambda tests open before
    // calling it.
    auto addCard = [column](ui::CardButton* card, std::function<void()> open) {
        QObject::connect(card, &ui::CardButton::clicked, card, [open = std::move(open)] {
            if (open) {
                open();
            }
        });
        column->addWidget(card);
    };
    addCard(sectionCard(QStringLiteral("financeCard"), QStringLiteral("كشف حساب المذخر"),
                        QStringLiteral("الرصيد والحركات والتسويات المالية"), ui::Icons::Shape::orders,
                        QColor(0x25, 0x63, 0xEB)),
            pages.openFinance);
    addCard(sectionCard(QStringLiteral("offersCard"), QStringLiteral("العروض التجارية"),
                        QStringLiteral("إدارة العروض النشطة والكميات"), ui::Icons::Shape::inventory,
                        QColor(0xF5, 0x9E, 0x0B)),
            pages.openOffers);
    // The test is has_value, so a warehouse whose id reads as 0 still gets the team card.
    if (session.approvedWarehouseId()) {
        addCard(sectionCard(QStringLiteral("teamCard"), QStringLiteral("موظفو المذخر"),
                            QStringLiteral("إضافة وإدارة الحسابات والصلاحيات"), ui::Icons::Shape::account,
                            QColor(0x7C, 0x3A, 0xED)),
                pages.openTeam);
    }
    addCard(sectionCard(QStringLiteral("securityCard"), QStringLiteral("أمان الحساب"),
                        QStringLiteral("كلمة المرور والأجهزة المسجلة"), ui::Icons::Shape::verified, ui::colors::selected),
            pages.openSecurity);

    auto* signOutButton = new QPushButton(QStringLiteral("تسجيل الخروج"));
    signOutButton->setObjectName(QStringLiteral("signOutButton"));
    signOutButton->setIcon(ui::Icons::make(ui::Icons::Shape::signOut, ui::colors::error));
    signOutButton->setStyleSheet(QStringLiteral("QPushButton { color: #EF4444; border-color: #EF4444; }"));
    signOutButton->setCursor(Qt::PointingHandCursor);
    signOutButton->setMaximumWidth(280);
    // The sign-out callback is moved into the lambda and runs on every click.
    connect(signOutButton, &QPushButton::clicked, this, [signOut = std::move(signOut)] { signOut(); });
    column->addSpacing(8);
    column->addWidget(signOutButton, 0, Qt::AlignHCenter);
    column->addStretch();

    auto* inner = new QWidget;
    // Margins sit on the outer widget, while limited caps the content at 760 wide; column becomes
    // limited's layout.
    auto* centred = new QHBoxLayout(inner);
    centred->setContentsMargins(24, 24, 24, 24);
    auto* limited = new QWidget;
    limited->setMaximumWidth(760);
    limited->setLayout(column);
    centred->addWidget(limited);

    auto* scroll = new QScrollArea;
    // The inner widget follows the viewport's width, so scrolling happens only when the cards are
    // taller than the tab.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(inner);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

// Only the two text lines change; the cards, including whether the team card exists, stay as the
// constructor built them.
void AccountTab::setSession(const UserSession& session)
{
    m_name->setText(session.name);
    m_warehouse->setText(warehouseLine(session));
}

} // namespace talvo
