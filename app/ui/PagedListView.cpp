/*
 * Shows a paged list as a stack of four pages (loading, failure, rows, empty) and switches between
 * them from the list's state. Reload requests come from pulling down the rows or the failure page,
 * the failure page's retry button and F5. Next-page requests come from the NextPageTrigger over
 * the view and the retry row under the rows. Around each reset of the rows, rememberPosition saves
 * the scroll value, the focused row's key and an anchor row's key and viewport top, and
 * restorePosition finds those keys again after the reset. The settled signal re-renders the page
 * and tells the trigger whether it may ask again.
 */
#include "PagedListView.h"

#include "ui/EmptyPage.h"

#include "ui/LoadingPage.h"
#include "ui/NextPageTrigger.h"
#include "ui/PagedList.h"
#include "ui/PullToRefresh.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace talvo::ui {

namespace {

// The button is made without a parent and is owned by the layout it is added to; the "primary"
// dynamic property is what style sheets can match to tell the failure page's button (true) from
// the retry row's (false).
QPushButton* retryButton(const QString& objectName, bool primary)
{
    auto* button = new QPushButton(PagedListView::retryText);
    button->setObjectName(objectName);
    button->setProperty("primary", primary);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The pages and labels are created parentless and are reparented by the layouts and the stack they
// are added to; only m_contentLayout is built on its page straight away, and the NextPageTrigger
// watches the screen's view.
PagedListView::PagedListView(PagedListBase& list, QAbstractItemView* view, QWidget* parent)
    : QWidget(parent), m_list(list), m_view(view), m_stack(new QStackedWidget), m_loadingPage(new LoadingPage),
      m_errorPage(new QScrollArea), m_errorLabel(new QLabel), m_contentPage(new QWidget),
      m_contentLayout(new QVBoxLayout(m_contentPage)), m_moreFailedRow(new QWidget),
      m_moreFailedLabel(new QLabel), m_emptyPage(new QWidget), m_nextPage(new NextPageTrigger(view))
{
    setObjectName(QStringLiteral("pagedList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->setObjectName(QStringLiteral("pagedListStack"));

    // The failure sits in a scrolling area so that pulling down still retries.
    m_errorPage->setObjectName(QStringLiteral("errorPage"));
    // A resizable widget fills the viewport, so the two stretches around the label and button
    // centre them vertically on a page of any height.
    m_errorPage->setWidgetResizable(true);
    m_errorPage->setFrameShape(QFrame::NoFrame);
    auto* errorContent = new QWidget;
    m_errorPage->setWidget(errorContent);
    auto* errorPull = new PullToRefresh(m_errorPage);
    connect(errorPull, &PullToRefresh::refreshRequested, &m_list, &PagedListBase::reload);
    auto* errorLayout = new QVBoxLayout(errorContent);
    errorLayout->setSpacing(14);
    errorLayout->addStretch();
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    // Plain text shows an error message with markup-like characters exactly as given.
    m_errorLabel->setTextFormat(Qt::PlainText);
    errorLayout->addWidget(m_errorLabel, 0, Qt::AlignHCenter);
    QPushButton* retry = retryButton(QStringLiteral("retryButton"), true);
    connect(retry, &QPushButton::clicked, &m_list, &PagedListBase::reload);
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch();

    m_contentPage->setObjectName(QStringLiteral("contentPage"));
    QVBoxLayout* contentLayout = m_contentLayout;
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // Stretch 1 gives the view all spare height; the retry row and any header keep their own
    // height.
    contentLayout->addWidget(m_view, 1);
    m_moreFailedRow->setObjectName(QStringLiteral("moreFailedRow"));
    auto* moreLayout = new QHBoxLayout(m_moreFailedRow);
    moreLayout->setContentsMargins(16, 8, 16, 8);
    m_moreFailedLabel->setObjectName(QStringLiteral("moreFailedText"));
    m_moreFailedLabel->setTextFormat(Qt::PlainText);
    m_moreFailedLabel->setWordWrap(true);
    moreLayout->addWidget(m_moreFailedLabel, 1);
    QPushButton* moreRetry = retryButton(QStringLiteral("moreRetryButton"), false);
    connect(moreRetry, &QPushButton::clicked, &m_list, &PagedListBase::loadMore);
    moreLayout->addWidget(moreRetry);
    // Hidden until render finds the list in moreFailed.
    m_moreFailedRow->hide();
    contentLayout->addWidget(m_moreFailedRow);

    // The first page added becomes the current one, so the loading page shows until render picks a
    // page.
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_errorPage);
    m_stack->addWidget(m_contentPage);
    m_stack->addWidget(m_emptyPage);

    auto* pull = new PullToRefresh(m_view);
    connect(pull, &PullToRefresh::refreshRequested, &m_list, &PagedListBase::reload);
    connect(m_nextPage, &NextPageTrigger::nextPageRequested, &m_list, &PagedListBase::loadMore);
    // stateChanged only switches pages; settled also decides whether the next page may be
    // requested.
    connect(&m_list, &PagedListBase::stateChanged, this, &PagedListView::render);
    connect(&m_list, &PagedListBase::rowsAboutToBeReset, this, &PagedListView::rememberPosition);
    connect(&m_list, &PagedListBase::rowsReset, this, &PagedListView::restorePosition);
    connect(&m_list, &PagedListBase::settled, this, &PagedListView::onSettled);
    // A view built after its list has read the first page shows the rows and asks for more as the user scrolls.
    if (m_list.state() == PagedListBase::State::firstLoad) {
        // Shows the loading page for a list still reading its first page.
        render();
    } else {
        onSettled();
    }
}

void PagedListView::setEmptyPage(QWidget* page)
{
    // Checked before removal, because removing the current page makes the stack show another one.
    const bool shown = m_stack->currentWidget() == m_emptyPage;
    m_stack->removeWidget(m_emptyPage);
    // The previous page, the blank one from the constructor included, is destroyed later from the
    // event loop rather than at once.
    m_emptyPage->deleteLater();
    m_emptyPage = page;
    m_stack->addWidget(page);
    // Only a scrolling page gets pull-to-refresh; a plain widget page can be reloaded only by F5
    // on this widget.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(page)) {
        auto* pull = new PullToRefresh(area);
        connect(pull, &PullToRefresh::refreshRequested, &m_list, &PagedListBase::reload);
    }
    if (shown) {
        m_stack->setCurrentWidget(page);
    }
}

void PagedListView::setHeader(QWidget* header)
{
    // Index 0 puts the header above the view; a later call puts its header above an earlier one.
    m_contentLayout->insertWidget(0, header);
}

void PagedListView::setHeaderAlsoWhenEmpty(const std::function<QWidget*()>& make)
{
    // make is called twice because a widget can have only one parent: one header goes above the
    // rows, the other onto the empty page.
    setHeader(make());
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // The margins are copied now, so a later setContentMargins does not reach the empty page's
    // header.
    column->setContentsMargins(m_contentLayout->contentsMargins());
    column->addWidget(make());
    column->addStretch();
    setEmptyPage(emptyPage(content));
}

void PagedListView::setContentMargins(int left, int top, int right, int bottom)
{
    m_contentLayout->setContentsMargins(left, top, right, bottom);
}

void PagedListView::setNames(const QString& stackName, const QString& contentName)
{
    m_stack->setObjectName(stackName);
    m_contentPage->setObjectName(contentName);
}

QWidget* PagedListView::currentPage() const
{
    return m_stack->currentWidget();
}

void PagedListView::keyPressEvent(QKeyEvent* event)
{
    // F5 here covers focus on this widget itself; inside the scrolling pages PullToRefresh takes
    // F5 first.
    if (event->key() == Qt::Key_F5) {
        m_list.reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PagedListView::render()
{
    switch (m_list.state()) {
    case PagedListBase::State::firstLoad:
        m_stack->setCurrentWidget(m_loadingPage);
        break;
    case PagedListBase::State::failed:
        m_errorLabel->setText(m_list.errorText());
        m_stack->setCurrentWidget(m_errorPage);
        break;
    case PagedListBase::State::empty:
        m_stack->setCurrentWidget(m_emptyPage);
        break;
    case PagedListBase::State::content:
    // A failed next page keeps the loaded rows on screen; the retry row below them carries the
    // error.
    case PagedListBase::State::moreFailed:
        m_stack->setCurrentWidget(m_contentPage);
        break;
    }
    const bool moreFailed = m_list.state() == PagedListBase::State::moreFailed;
    // Outside moreFailed the label is emptied as well as hidden, so a stale error never shows when
    // the row returns.
    m_moreFailedLabel->setText(moreFailed ? m_list.errorText() : QString());
    m_moreFailedRow->setVisible(moreFailed);
}

void PagedListView::rememberPosition()
{
    // With no rows there is nothing to return to, and restorePosition then leaves the view as the
    // reset puts it.
    m_positionSaved = m_list.rowCount() > 0;
    if (!m_positionSaved) {
        return;
    }
    m_scrollValue = m_view->verticalScrollBar()->value();
    const QModelIndex current = m_view->currentIndex();
    // Keys, not row numbers, because a reload can move or remove rows.
    m_currentKey = current.isValid() ? m_list.keyAt(current.row()) : QString();
    // Rows added above (a newer entry at the top of a newest-first list) move every row down: the place is
    // kept by a row, not by the scroll bar's value alone.
    const QRect viewport = m_view->viewport()->rect();
    QModelIndex anchor = current;
    if (!anchor.isValid() || !m_view->visualRect(anchor).intersects(viewport)) {
        // With no focused row in sight, the anchor is the row one pixel below the viewport's top
        // edge, at its horizontal centre.
        anchor = m_view->indexAt(QPoint(viewport.center().x(), viewport.top() + 1));
    }
    m_anchorRow = anchor.isValid() ? anchor.row() : -1;
    m_anchorKey = anchor.isValid() ? m_list.keyAt(anchor.row()) : QString();
    // The anchor's top is in viewport coordinates, compared after the reset with its new top in
    // the same coordinates.
    m_anchorTop = anchor.isValid() ? m_view->visualRect(anchor).top() : 0;
}

void PagedListView::restorePosition()
{
    if (!m_positionSaved) {
        return;
    }
    // Cleared so that a further reset without a fresh rememberPosition restores nothing.
    m_positionSaved = false;
    // The view lays out a new model later; the position can only be set once it knows the rows' heights.
    m_view->doItemsLayout();
    // A negative row means the focused key is no longer in the list; the focus is then left where
    // the reset puts it.
    const int row = m_list.rowOfKey(m_currentKey);
    if (row >= 0 && m_view->model()) {
        // NoUpdate moves the current index without changing what is selected.
        m_view->selectionModel()->setCurrentIndex(m_view->model()->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    QScrollBar* bar = m_view->verticalScrollBar();
    // The old scroll value is set first; the anchor then corrects it when rows have shifted.
    bar->setValue(m_scrollValue);
    const int anchorRow = m_list.rowOfKey(m_anchorKey);
    // An anchor that is gone or still on the same row number needs no correction.
    if (anchorRow < 0 || anchorRow == m_anchorRow || !m_view->model()) {
        return;
    }
    // The scroll bar counts pixels or rows depending on the view's mode.
    if (m_view->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        // Example: the anchor stood 10 px from the top; two 60 px rows added above put it at 130
        // px with the old value, so the value grows by 120 and the anchor is back at 10 px.
        bar->setValue(bar->value() + m_view->visualRect(m_view->model()->index(anchorRow, 0)).top() - m_anchorTop);
    } else {
        // Per item the value counts rows: an anchor moved from row 5 to row 7 adds 2.
        bar->setValue(bar->value() + anchorRow - m_anchorRow);
    }
}

void PagedListView::onSettled()
{
    // Runs after each load ends, so the page matches the final state before the trigger is set.
    render();
    if (m_list.state() == PagedListBase::State::moreFailed) {
        // After a failed next page the trigger is told of the failure and is not reset; the retry
        // row's button calls loadMore.
        m_nextPage->pageFailed();
        return;
    }
    // The trigger is reset with true only when rows show, more pages exist and no reload is
    // running.
    m_nextPage->reset(m_list.state() == PagedListBase::State::content && m_list.hasMorePages()
                      && !m_list.isReloading());
}

} // namespace talvo::ui
