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

    // Says once that the page has closed; the page itself goes away afterwards.
    void notifyClosed();

signals:
    void backRequested();
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_title;
    QToolButton* m_back;
    QWidget* m_content = nullptr;
    bool m_closedNotified = false;
    QVBoxLayout* m_layout;
    QHBoxLayout* m_bar;
};

} // namespace talvo::ui
