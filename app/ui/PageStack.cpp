/*
 * Keeps one stack per window, found as the window's direct child named "pageStack" and created on
 * first use. The static calls resolve context's window and then open or close pages on its stack.
 * Pages are held as guarded pointers, so a deleted page leaves a null entry that top() skips. The
 * stack watches the window's resizes and the kept-above strips' show, hide, resize and move
 * events, and refits every page into the area below the visible strips.
 */
#include "PageStack.h"

#include "core/SignalWait.h"
#include "ui/Confirm.h"
#include "ui/PageFrame.h"

#include <QEvent>

#include <algorithm>

namespace talvo::ui {

namespace {
const char* const keptAboveProperty = "keptAbovePages";
} // namespace

PageStack::PageStack(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("pageStack"));
    window->installEventFilter(this);
}

PageStack* PageStack::forWindow(QWidget* window)
{
    // Only direct children are searched, matching the constructor, which parents the stack to the
    // window itself.
    if (auto* existing = window->findChild<PageStack*>(QStringLiteral("pageStack"), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new PageStack(window);
}

void PageStack::push(QWidget* context, PageFrame* page)
{
    if (!context || !page) {
        return;
    }
    forWindow(context->window())->open(page);
}

QCoro::Task<void> PageStack::pushAndWait(QWidget* context, PageFrame* page)
{
    if (!context || !page) {
        co_return;
    }
    push(context, page);
    // Completes on the page's closed signal, which notifyClosed emits only once.
    co_await nextSignal(page, &PageFrame::closed);
}

PageFrame* PageStack::top(QWidget* context)
{
    if (!context) {
        return nullptr;
    }
    // Looks the stack up without creating one, so asking about a window with no pages adds nothing
    // to it.
    PageStack* stack = context->window()->findChild<PageStack*>(QStringLiteral("pageStack"), Qt::FindDirectChildrenOnly);
    if (!stack) {
        return nullptr;
    }
    // Newest first; entries whose page has been deleted are null and are skipped.
    for (auto it = stack->m_pages.crbegin(); it != stack->m_pages.crend(); ++it) {
        if (*it) {
            return *it;
        }
    }
    return nullptr;
}

void PageStack::pop(QWidget* context)
{
    if (PageFrame* page = top(context)) {
        forWindow(context->window())->close(page);
    }
}

void PageStack::closeAll(QWidget* context)
{
    // close() removes the page from m_pages, so each turn finds a new top, and the loop ends when
    // none is left.
    while (PageFrame* page = top(context)) {
        forWindow(context->window())->close(page, true);
    }
}

void PageStack::keepAbovePages(QWidget* widget)
{
    if (widget) {
        widget->setProperty(keptAboveProperty, true);
    }
}

QRect PageStack::pageArea()
{
    QRect area = m_window->rect();
    // The search is recursive: a marked strip anywhere in the window counts.
    for (QWidget* strip : m_window->findChildren<QWidget*>()) {
        if (!strip->property(keptAboveProperty).toBool()) {
            continue;
        }
        // Its showing, hiding and resizing move the pages along.
        strip->installEventFilter(this);
        if (strip->isVisibleTo(m_window)) {
            // The top edge moves down to the strip's bottom in window coordinates: a 32-pixel
            // strip at y 0 gives a top of 32, and with several strips the lowest bottom wins.
            area.setTop(std::max(area.top(), strip->mapTo(m_window, QPoint(0, strip->height())).y()));
        }
    }
    return area;
}

void PageStack::placePages()
{
    const QRect area = pageArea();
    for (const QPointer<PageFrame>& page : std::as_const(m_pages)) {
        if (page) {
            page->setGeometry(area);
        }
    }
}

void PageStack::open(PageFrame* page)
{
    // Reparenting makes the window own the page; raise() below puts the newest page above the root
    // page and the older pages.
    page->setParent(m_window);
    page->setGeometry(pageArea());
    m_pages.append(page);
    connect(page, &PageFrame::backRequested, this, [this, guarded = QPointer<PageFrame>(page)] {
        if (guarded) {
            requestClose(guarded);
        }
    });
    page->show();
    page->raise();
    page->setFocus();
}

void PageStack::close(PageFrame* page, bool workplaceEnds)
{
    // The page is removed before it closes, so top() below returns the next page down, which takes
    // the focus.
    m_pages.removeAll(page);
    if (workplaceEnds) {
        page->closeWithItsWorkplace();
    } else {
        page->closeWhenIdle();
    }
    if (PageFrame* below = top(m_window)) {
        below->setFocus();
    }
}

QCoro::Task<void> PageStack::requestClose(QPointer<PageFrame> page)
{
    QPointer<PageStack> self(this);
    if (page->hasUnsavedEdits()) {
        Confirm::Question question;
        question.title = QStringLiteral("تجاهل التعديلات؟");
        question.text = QStringLiteral("لم تُرسل التعديلات التي أدخلتها في هذه الصفحة. هل تريد إغلاقها وتجاهل التعديلات؟");
        question.confirmLabel = QStringLiteral("تجاهل التعديلات");
        question.cancelLabel = QStringLiteral("متابعة التعديل");
        question.destructive = true;
        const bool discard = co_await Confirm::ask(page, question);
        // While the question is open, the stack or the page may be deleted, the user may keep
        // editing, or the page may be closed another way (pop or closeAll); each of these cases
        // stops here.
        if (!self || !page || !discard || !m_pages.contains(page)) {
            co_return;
        }
    }
    close(page);
}

bool PageStack::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Other watched objects are the kept-above strips; any change to them moves the area the pages
    // fill.
    if (watched == m_window && type == QEvent::Resize) {
        placePages();
    } else if (watched != m_window && (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Resize ||
                                       type == QEvent::Move)) {
        placePages();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace talvo::ui
