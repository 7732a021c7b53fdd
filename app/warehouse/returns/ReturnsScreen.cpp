/*
 * Shows the warehouse's returns in a paged list, read page by page from WarehouseService and
 * displayed through ReturnListModel and ReturnRowDelegate, and sends each return's decision. A
 * decision runs from runAction, reached by a button click or Enter, into the doAction coroutine.
 * That coroutine marks the return running in the model, sends the review or receipt, reloads every
 * listed page and waits for the newest load to settle before clearing the mark and showing the
 * outcome. Loading starts in the constructor, while the widgets may be built then or later through
 * buildWidgets.
 */
#include "ReturnsScreen.h"

#include "core/SignalWait.h"
#include "service/FailureText.h"
#include "service/JsonRules.h"
#include "service/WarehouseService.h"
#include "service/WriteOutcome.h"
#include "ui/CardText.h"
#include "ui/EmptyPage.h"
#include "ui/Icons.h"
#include "ui/PagedListView.h"
#include "ui/RefreshButton.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/common/ReadOrigin.h"
#include "warehouse/returns/ReturnAction.h"
#include "warehouse/returns/ReturnListModel.h"
#include "warehouse/returns/ReturnRowDelegate.h"

#include <QDebug>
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

// The paged list's row key: the id as decimal text, matching ReturnListModel::setRunning, or empty
// when the id cannot be read.
QString returnKey(const nlohmann::ordered_json& returnObject)
{
    const std::optional<qint64> id = ReturnAction::returnId(returnObject);
    return id ? QString::number(*id) : QString();
}

} // namespace

ReturnsScreen::ReturnsScreen(WarehouseService& service, QWidget* parent)
    : ReturnsScreen(service, ui::WidgetTiming::inConstructor, parent)
{
}

ReturnsScreen::ReturnsScreen(WarehouseService& service, ui::WidgetTiming widgets, QWidget* parent)
    : QWidget(parent), m_service(service),
      m_list(new ui::PagedList<nlohmann::ordered_json>([this](qint64 page) { return fetchPage(page); }, &returnKey,
                                                       &failureText, this)),
      m_model(new ReturnListModel(*m_list, this))
{
    setObjectName(QStringLiteral("returnsScreen"));
    // Forwards the list's first-page settle as this screen's loadSettled.
    connect(m_list, &ui::PagedListBase::firstPageSettled, this, &ReturnsScreen::loadSettled);
    // The first load runs whether or not widgets exist yet; buildWidgets later shows the rows
    // already read.
    reload();
    if (widgets == ui::WidgetTiming::inConstructor) {
        buildWidgets();
    }
}

void ReturnsScreen::buildWidgets()
{
    // Widgets are built at most once; m_paged marks that they exist.
    if (m_paged) {
        return;
    }
    m_view = new QListView;
    m_delegate = new ReturnRowDelegate(m_view);
    connect(m_delegate, &ReturnRowDelegate::actionClicked, this, &ReturnsScreen::runAction);
    m_paged = new ui::PagedListView(*m_list, m_view);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(4);

    // A mouse rarely pulls a list down: the desktop also reloads with this button and F5.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(28, 0, 28, 0);
    auto* refresh = new ui::RefreshButton;
    connect(refresh, &QToolButton::clicked, this, &ReturnsScreen::reload);
    bar->addStretch();
    bar->addWidget(refresh);
    layout->addLayout(bar);
    layout->addWidget(m_paged, 1);

    m_view->setObjectName(QStringLiteral("returnsRows"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setUniformItemSizes(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMouseTracking(true);
    m_view->setStyleSheet(QStringLiteral("QListView#returnsRows { background: transparent; }"));
    // Lets eventFilter see the list's key presses for Enter.
    m_view->installEventFilter(this);
    m_paged->setContentMargins(28, 0, 28, 0);
    m_paged->setNames(QStringLiteral("returnsStack"), QStringLiteral("returnsList"));
    m_paged->setEmptyPage(buildEmptyPage());
}

ReturnsScreen::~ReturnsScreen() = default;

QWidget* ReturnsScreen::buildEmptyPage()
{
    return ui::emptyPage(
        ui::Icons::make(ui::Icons::Shape::returns, ui::colors::secondaryText, false, 72).pixmap(72, 72),
        ui::CardText::make(QStringLiteral("لا توجد طلبات مرتجعات حالياً."), QStringLiteral("emptyText"),
                           ui::CardText::Look::secondary));
}

bool ReturnsScreen::isLoading() const
{
    return m_list->isReadingFirstPage();
}

std::optional<QString> ReturnsScreen::errorText() const
{
    return m_list->firstPageFailure();
}

const QList<nlohmann::ordered_json>& ReturnsScreen::returns() const
{
    return m_list->rows();
}

QRect ReturnsScreen::actionRect(int index) const
{
    const QModelIndex row = m_model->index(index);
    // Before buildWidgets there is no view, and so no button to locate.
    if (!m_view) {
        return {};
    }
    const QRect rowRect = m_view->visualRect(row);
    if (!row.isValid() || rowRect.isEmpty()) {
        return {};
    }
    return m_delegate->actionRect(rowRect, row, m_view->font(), m_view->layoutDirection());
}

void ReturnsScreen::reload()
{
    m_list->reload();
}

void ReturnsScreen::keyPressEvent(QKeyEvent* event)
{
    // F5 from the header or the tab bar comes to the screen, not to its list.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ReturnsScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        // Enter acts only on a current row; without one it goes on to the view.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_view->currentIndex().isValid()) {
            // A held key asks once: its repeats would send the decision again once the first has ended.
            if (!press->isAutoRepeat()) {
                runAction(m_view->currentIndex().row());
            }
            // Repeats are swallowed as well, so the view does not act on them either.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<ui::FetchedPage<nlohmann::ordered_json>> ReturnsScreen::fetchPage(qint64 page)
{
    ListPage<nlohmann::ordered_json> answer = co_await m_service.listReturns(page);
    ui::FetchedPage<nlohmann::ordered_json> fetched;
    // Recorded as lastReadOrigin() gives it right after the listing returns.
    fetched.origin = lastReadOrigin();
    fetched.rows = std::move(answer.items);
    fetched.currentPage = answer.page.currentPage;
    fetched.lastPage = answer.page.lastPage;
    co_return fetched;
}

void ReturnsScreen::runAction(int index)
{
    if (index < 0 || index >= int(returns().size())) {
        return;
    }
    const nlohmann::ordered_json& returnObject = returns().at(index);
    const std::optional<qint64> id = ReturnAction::returnId(returnObject);
    // A return whose decision is already on its way is not sent again; a return without a readable
    // id goes on, and doAction reports it.
    if (id && m_model->isRunning(*id)) {
        return;
    }
    doAction(returnObject);
}

// The return is taken by value: the list's rows can be replaced by a reload while the coroutine
// waits, and a reference into them would then dangle.
QCoro::Task<> ReturnsScreen::doAction(nlohmann::ordered_json returnObject)
{
    // The screen can be destroyed while a send or reload is awaited; self turns null then, and
    // every step after an await checks it.
    QPointer<ReturnsScreen> self(this);
    const std::optional<qint64> id = ReturnAction::returnId(returnObject);
    bool sending = false;
    bool unknown = false;
    try {
        const QString status = jsonText(returnObject, "status", QString());
        const std::optional<ReturnAction::Kind> kind = ReturnAction::forStatus(status);
        if (!kind) {
            co_return;
        }
        // Built before the id check, so a malformed item list ends in the catch with sending still
        // false and is reported as a plain failure.
        nlohmann::ordered_json items = ReturnAction::items(*kind, returnObject);
        if (!id) {
            ui::TransientMessage::show(this, QStringLiteral("تعذر قراءة رقم المرتجع."));
            co_return;
        }
        // Marked before sending, so the button greys and further clicks or Enter presses on this
        // return are ignored until the end.
        m_model->setRunning(*id, true);
        sending = true;
        if (*kind == ReturnAction::Kind::review) {
            co_await m_service.reviewReturn(*id, std::move(items));
        } else {
            co_await m_service.receiveReturn(*id, std::move(items));
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const QString text = failureText(error);
        if (!self) {
            co_return;
        }
        // The service may have saved the decision although no answer says so: the button stays disabled until
        // the list, reloaded below, shows the status the service now holds.
        if (sending && mayHaveWritten(error)) {
            qWarning() << "return decision ended without an answer; its result is unknown:" << text;
            unknown = true;
        } else {
            // A failure known not to have written: the mark is cleared at once and no reload is
            // made.
            if (id) {
                m_model->setRunning(*id, false);
            }
            ui::TransientMessage::show(this, text);
            co_return;
        }
    }
    if (!self) {
        co_return;
    }
    // As many pages as were listed, so that a return decided far down the list is still there, in its place,
    // showing its new status.
    m_list->reloadPages(std::max<qint64>(1, m_list->lastPageRead()));
    // A load started meanwhile (a refresh, another action) takes over: what the newest shows is the outcome.
    while (self && m_list->isReloading()) {
        // Waits for each settle until no reload is left, whichever load started it.
        co_await nextSignal(static_cast<ui::PagedListBase*>(m_list), &ui::PagedListBase::settled);
    }
    if (!self) {
        co_return;
    }
    // id always holds a value here, since every path without one has already returned.
    m_model->setRunning(*id, false);
    // A failed reload's first-page failure replaces the success message; an unknown outcome is
    // reported whatever the reload gave.
    ui::TransientMessage::show(this, unknown ? unknownMessage : errorText().value_or(successMessage));
}

} // namespace talvo
