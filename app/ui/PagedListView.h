#pragma once

#include <functional>

#include <QWidget>

class QAbstractItemView;
class QScrollArea;
class QVBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace talvo::ui {

class NextPageTrigger;
class PagedListBase;

// Shows a paged list in its states: the loading page until the first page is in, the rows in the screen's
// own view (asking for the next page as the user nears the end), the screen's empty page, the failure with
// a retry button, and under the rows a retry row when a next page failed. A reload keeps the scroll position
// and the focused row when they are still in the list; F5 and pulling the list down reload.
class PagedListView : public QWidget
{
    Q_OBJECT

public:
    static inline const QString retryText = QStringLiteral("إعادة المحاولة");

    // The view shows the list's rows through the screen's model; both are the screen's.
    PagedListView(PagedListBase& list, QAbstractItemView* view, QWidget* parent = nullptr);

    // The screen's own page for a list without rows; taken over by this widget.
    void setEmptyPage(QWidget* page);
    // A widget shown above the rows (not above the loading, failure or empty pages); taken over.
    void setHeader(QWidget* header);
    // A header that stands above the rows and, with nothing under it, in place of them when there are none, still
    // pulled down to reload; make gives a new one for each place. Takes the place of setHeader and setEmptyPage,
    // and comes after setContentMargins, whose space it keeps around the lone header too.
    void setHeaderAlsoWhenEmpty(const std::function<QWidget*()>& make);
    // Space around the header and the rows.
    void setContentMargins(int left, int top, int right, int bottom);
    // The names tests and screens know the state pages by.
    void setNames(const QString& stackName, const QString& contentName);
    QAbstractItemView* view() const { return m_view; }
    QWidget* currentPage() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    void rememberPosition();
    void restorePosition();
    void onSettled();

    PagedListBase& m_list;
    QAbstractItemView* m_view;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QScrollArea* m_errorPage;
    QLabel* m_errorLabel;
    QWidget* m_contentPage;
    QVBoxLayout* m_contentLayout;
    QWidget* m_moreFailedRow;
    QLabel* m_moreFailedLabel;
    QWidget* m_emptyPage;
    NextPageTrigger* m_nextPage;
    // What a reload restores once its rows are in: the focused row, and the row the place is kept by (the
    // focused row when it is in sight, else the top row in sight) with where it stood in the viewport.
    int m_scrollValue = 0;
    QString m_currentKey;
    QString m_anchorKey;
    int m_anchorRow = -1;
    int m_anchorTop = 0;
    bool m_positionSaved = false;
};

} // namespace talvo::ui
