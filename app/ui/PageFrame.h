#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace talvo::ui {

// A page opened over the root page: a title bar with a back control above the page's content.
class PageFrame : public QWidget
{
    Q_OBJECT

public:
    explicit PageFrame(const QString& title, QWidget* parent = nullptr);
    ~PageFrame() override;

    void setTitle(const QString& title);
    QString title() const;
    // Takes ownership of the content, which fills the area below the title bar.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // Extra controls at the far end of the title bar (refresh, actions).
    void addTitleAction(QWidget* action);
    // A refresh control in the title bar; it and F5 emit refreshRequested().
    void addRefreshAction();
    // A page that fills the root in place of everything else has nowhere to go back to.
    void setBackVisible(bool visible);

    // Says once that the page has closed; the page itself goes away afterwards.
    void notifyClosed();

    // Typed input that closing the page would throw away; closing then asks the user first.
    virtual bool hasUnsavedEdits() const { return false; }

    // While a write of the page runs, a page the user closes only disappears: it says it has closed, and goes
    // away, once the write has ended, so that whoever waits for it (a list that reloads) sees what was written.
    void setWorkRunning(bool running);
    bool isWorkRunning() const { return m_workRunning; }
    // Closed by the user while its work still runs; the page should not start anything new.
    bool isClosing() const { return m_closing; }
    // Hides the page; says it has closed and deletes it now, or when its work has ended.
    void closeWhenIdle();
    // The same, because the workplace that opened the page is going away (a sign-out): the window soon shows
    // another session, so nothing the page still finishes may be shown on it.
    void closeWithItsWorkplace();
    bool hasOutlivedItsWorkplace() const { return m_outlivedWorkplace; }

signals:
    void backRequested();
    void refreshRequested();
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_title;
    QToolButton* m_back;
    QToolButton* m_refresh = nullptr;
    QWidget* m_content = nullptr;
    bool m_closedNotified = false;
    bool m_workRunning = false;
    bool m_closing = false;
    bool m_outlivedWorkplace = false;
    QVBoxLayout* m_layout;
    QHBoxLayout* m_bar;
};

} // namespace talvo::ui
