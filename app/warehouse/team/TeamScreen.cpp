/*
 * Shows the organization's staff as a stack of two pages: a loading page while any load runs,
 * otherwise a scrolling list of member cards with a floating add button over it. doReload fetches
 * the list, keeps only the newest answer and rebuilds the cards. Each card's menu leads to
 * doChangeStatus or the temporary-password dialog, and the add sheet and both actions end by
 * calling reload. m_loadsRunning and m_loadGeneration, shared by overlapping loads, decide which
 * page and which answer are shown.
 */
#include "TeamScreen.h"

#include "service/ApiException.h"
#include "ui/Confirm.h"
#include "ui/Icons.h"
#include "ui/LoadingPage.h"
#include "ui/PullToRefresh.h"
#include "ui/ScrollContent.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/team/AddTeamMemberSheet.h"
#include "warehouse/team/MemberStatusChange.h"
#include "warehouse/team/TeamMemberCard.h"
#include "warehouse/team/TemporaryPasswordDialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace talvo {

namespace {
constexpr int floatingMargin = 28;
} // namespace

TeamScreen::TeamScreen(TeamService& service, TeamService::Organization organization, const QString& organizationName,
                       QWidget* parent)
    : ui::PageFrame(QStringLiteral("فريق ") + organizationName, parent), m_service(service),
      m_organization(std::move(organization)), m_stack(new QStackedWidget), m_loadingPage(new ui::LoadingPage),
      m_listPage(new QScrollArea), m_addButton(new QPushButton(QStringLiteral("إضافة موظف"), this))
{
    setObjectName(QStringLiteral("teamScreen"));
    m_stack->setObjectName(QStringLiteral("teamStack"));

    addRefreshAction();
    connect(this, &ui::PageFrame::refreshRequested, this, &TeamScreen::reload);

    m_listPage->setObjectName(QStringLiteral("memberList"));
    m_listPage->setWidgetResizable(true);
    m_listPage->setFrameShape(QFrame::NoFrame);
    auto* pull = new ui::PullToRefresh(m_listPage);
    connect(pull, &ui::PullToRefresh::refreshRequested, this, &TeamScreen::reload);
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_listPage);
    setContent(m_stack);

    // The add button is the page's direct child and sits outside any layout, so placeAddButton
    // positions it by hand over the content.
    m_addButton->setObjectName(QStringLiteral("addMemberButton"));
    m_addButton->setProperty("primary", true);
    m_addButton->setIcon(ui::Icons::make(ui::Icons::Shape::personAdd, Qt::white, false, 20));
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setMinimumHeight(48);
    m_addButton->setStyleSheet(QStringLiteral("QPushButton { border-radius: 24px; padding: 10px 22px; }"));
    m_addButton->adjustSize();
    connect(m_addButton, &QPushButton::clicked, this, &TeamScreen::addMember);
    // Raised after setContent so it stays above the stack added just before it.
    m_addButton->raise();

    // The first render shows the list page, because no load is counted yet. reload then counts one
    // and switches to the loading page.
    render();
    reload();
}

void TeamScreen::resizeEvent(QResizeEvent* event)
{
    ui::PageFrame::resizeEvent(event);
    placeAddButton();
}

void TeamScreen::placeAddButton()
{
    // The floating button sits at the end corner of the page: bottom left, right to left.
    m_addButton->adjustSize();
    const QSize size = m_addButton->size();
    // Example: a width of 800 and a 160-pixel button give x = 612 left to right and x = 28 right
    // to left. y is likewise the height minus the button height minus 28.
    const int x = layoutDirection() == Qt::RightToLeft ? floatingMargin : width() - size.width() - floatingMargin;
    m_addButton->move(x, height() - size.height() - floatingMargin);
    m_addButton->raise();
}

void TeamScreen::render()
{
    // Any running load, stale or not, keeps the loading page up.
    m_stack->setCurrentWidget(isLoading() ? m_loadingPage : static_cast<QWidget*>(m_listPage));
}

void TeamScreen::reload()
{
    // The task is not awaited: the load goes on after reload returns.
    doReload();
}

QCoro::Task<> TeamScreen::doReload()
{
    // Every use of the page after an await first checks self, since the page may be deleted while
    // the request runs.
    QPointer<TeamScreen> self(this);
    // Reloads may overlap (a refresh, the reload after a change): only the latest one's answer is shown.
    const int generation = ++m_loadGeneration;
    ++m_loadsRunning;
    render();
    try {
        QList<TeamMember> members = co_await m_service.listTeamMembers(m_organization);
        // Example: loads A (generation 1) and B (2) overlap and A answers last. 1 is no longer
        // current, so A's members are dropped.
        if (self && generation == m_loadGeneration) {
            m_members = std::move(members);
        }
    } catch (const ApiException& error) {
        if (self) {
            ui::TransientMessage::show(this, error.message());
        }
    } catch (const std::exception& error) {
        // A time-out or an unreadable answer: not reported on the page, which keeps its old list.
        qWarning("team list load failed: %s", error.what());
    }
    // A deleted page has no counter left to lower.
    if (!self) {
        co_return;
    }
    --m_loadsRunning;
    // A stale load only lowers the count and re-renders, so the loading page stays while the newer
    // load runs.
    if (generation != m_loadGeneration) {
        render();
        co_return;
    }
    // A failed latest load also reaches here and rebuilds the cards from the members kept from
    // before.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("memberListContent"));
    auto* column = new QVBoxLayout(list);
    // Room at the bottom so the floating button never covers the last card.
    column->setContentsMargins(24, 20, 24, 96);
    column->setSpacing(12);
    if (m_members.isEmpty()) {
        auto* empty = new QLabel(emptyText);
        empty->setObjectName(QStringLiteral("emptyText"));
        empty->setProperty("secondary", true);
        empty->setAlignment(Qt::AlignCenter);
        column->addSpacing(60);
        column->addWidget(empty);
    }
    for (const TeamMember& member : std::as_const(m_members)) {
        auto* card = new TeamMemberCard(member);
        // These connections use the page as context, so they end with the page. The tasks they
        // start are not awaited.
        connect(card, &TeamMemberCard::statusChangeRequested, this,
                [this](const TeamMember& chosen) { doChangeStatus(chosen); });
        connect(card, &TeamMemberCard::temporaryPasswordRequested, this,
                [this](const TeamMember& chosen) { openTemporaryPasswordDialog(chosen); });
        column->addWidget(card);
    }
    column->addStretch();
    ui::ScrollContent::replace(m_listPage, list);
    // The floating button comes last from the keyboard too, after the cards created just now.
    const QList<QWidget*> menus = list->findChildren<QWidget*>(QStringLiteral("memberMenuButton"));
    if (!menus.isEmpty()) {
        setTabOrder(menus.last(), m_addButton);
    }
    render();
}

void TeamScreen::addMember()
{
    auto* sheet = new AddTeamMemberSheet(m_service, m_organization, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet is the page's child: the connection ends with whichever goes first.
    connect(sheet, &QDialog::accepted, this, &TeamScreen::reload);
    // open is window-modal and returns at once. The sheet deletes itself on close, and only an
    // accepted sheet reloads the list.
    sheet->open();
}

void TeamScreen::openTemporaryPasswordDialog(const TeamMember& member)
{
    auto* dialog = new TemporaryPasswordDialog(m_service, m_organization, member, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, &TeamScreen::onTemporaryPasswordIssued);
    dialog->open();
}

void TeamScreen::onTemporaryPasswordIssued()
{
    ui::TransientMessage::show(this, temporaryPasswordText);
    // The reload shows the member as the service reports it after the reset.
    reload();
}

// member is taken by value, so the coroutine keeps its own copy across both awaits whatever
// happens to the sender.
QCoro::Task<> TeamScreen::doChangeStatus(TeamMember member)
{
    QPointer<TeamScreen> self(this);
    const MemberStatusChange change = MemberStatusChange::forMember(member);
    ui::Confirm::Question question;
    question.title = change.title;
    question.text = change.question;
    question.confirmLabel = change.verb;
    // Only suspension is shown as destructive; reactivation is not.
    question.destructive = change.newStatus == TeamMember::suspendedStatus;
    const bool confirmed = co_await ui::Confirm::ask(this, std::move(question));
    if (!self || !confirmed) {
        co_return;
    }
    // A page left while the change runs stays until the answer, so the change is not cut off half-way.
    setWorkRunning(true);
    try {
        co_await m_service.setMemberStatus(m_organization, member.membershipId, change.newStatus);
        if (self) {
            ui::TransientMessage::show(this, statusChangedText);
            // A page that is closing is not reloaded.
            if (!isClosing()) {
                reload();
            }
        }
    } catch (const ApiException& error) {
        if (self) {
            ui::TransientMessage::show(this, error.message());
        }
    } catch (const std::exception& error) {
        qWarning("staff status change failed: %s", error.what());
    }
    if (self) {
        // Cleared only on a live page, after success and failure alike.
        setWorkRunning(false);
    }
}

} // namespace talvo
