/*
 * Finds the object that takes a whole barcode scan for a part of the window. A widget holds its
 * receiver as a direct child, which only attach creates, replacing any earlier one. around walks
 * up from the focused widget to the first receiver, stopping at a page frame or window. Only when
 * the focus is the window itself does it search the whole window for a visible wholeWindow
 * receiver outside any page.
 */
#include "ScanReceiver.h"

#include "ui/PageFrame.h"

#include <QWidget>

namespace talvo::ui {

namespace {

ScanReceiver* receiverOf(const QWidget* widget)
{
    // Only direct children count, so a receiver on a nested widget never answers for its ancestor.
    return widget->findChild<ScanReceiver*>(QString(), Qt::FindDirectChildrenOnly);
}

bool isInsidePage(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        if (qobject_cast<const PageFrame*>(w)) {
            return true;
        }
    }
    return false;
}

} // namespace

ScanReceiver::ScanReceiver(QWidget* widget, Handler handler, Reach reach)
    : QObject(widget), m_handler(std::move(handler)), m_reach(reach)
{
}

void ScanReceiver::attach(QWidget* widget, Handler handler, Reach reach)
{
    // The old receiver goes first, so receiverOf cannot find its stale handler; deleting null does
    // nothing.
    delete receiverOf(widget);
    new ScanReceiver(widget, std::move(handler), reach);
}

ScanReceiver* ScanReceiver::around(QWidget* focus)
{
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (ScanReceiver* receiver = receiverOf(w)) {
            return receiver;
        }
        // What lies behind a page or outside a dialog never takes the scans typed into it.
        if (w->isWindow() || qobject_cast<PageFrame*>(w)) {
            break;
        }
    }
    // Past the walk, a focus that is not a window gets none: the walk already stopped at its page
    // or window.
    if (!focus || !focus->isWindow()) {
        return nullptr;
    }
    for (ScanReceiver* receiver : focus->findChildren<ScanReceiver*>()) {
        auto* owner = static_cast<QWidget*>(receiver->parent());
        // findChildren also reaches receivers in child windows, which the window() check drops;
        // isInsidePage drops those under a page.
        if (receiver->m_reach == Reach::wholeWindow && owner->window() == focus && owner->isVisible() &&
            !isInsidePage(owner, focus)) {
            return receiver;
        }
    }
    return nullptr;
}

} // namespace talvo::ui
