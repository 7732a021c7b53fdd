#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace talvo::ui {

class PageFrame;

// Pages opened over the root page cover the window, the newest on top, except a strip that must stay in view
// above every page (the offline banner): a widget that calls keepAbovePages() keeps its area, while it is shown,
// and the pages fill the window below it. A page closes on its back control (or Escape) and is then deleted.
class PageStack : public QObject
{
    Q_OBJECT

public:
    // Opens the page over the window that holds context; ownership passes to the window.
    static void push(QWidget* context, PageFrame* page);
    // Opens the page and completes when it has closed (also when the window goes away).
    static QCoro::Task<void> pushAndWait(QWidget* context, PageFrame* page);
    // The topmost open page of context's window, or nullptr.
    static PageFrame* top(QWidget* context);
    // Closes the topmost page of context's window.
    static void pop(QWidget* context);
    // Closes every page of context's window (the workplace that opened them is going away).
    static void closeAll(QWidget* context);
    // Pages of this widget's window stay below it while it is shown; for a strip along the window's top edge.
    static void keepAbovePages(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PageStack(QWidget* window);
    static PageStack* forWindow(QWidget* window);
    void open(PageFrame* page);
    void close(PageFrame* page, bool workplaceEnds = false);
    // The window's area below the shown strips that stay above pages.
    QRect pageArea();
    void placePages();
    // The back control or Escape: asks before throwing away the page's unsent edits.
    QCoro::Task<void> requestClose(QPointer<PageFrame> page);

    QWidget* m_window;
    QList<QPointer<PageFrame>> m_pages;
};

} // namespace talvo::ui
