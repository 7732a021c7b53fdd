#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QLabel;

namespace talvo::ui {

// Loads a paged list further as the user reaches its end: asks for the next page when the visible part of a
// scroll area comes within half a screen of the end (wheel, scroll bar, keyboard, resizing), and at once
// when the rows loaded so far do not fill the area. While a page loads it shows "جارٍ تحميل المزيد..." at
// the bottom of the area and asks for nothing more. Nothing is asked while the area is hidden.
//
// Use: after the first page (or any reload) call reset(page.hasNext()); on nextPageRequested load that page
// and call pageLoaded(page.hasNext()) when it arrived, or pageFailed() when it did not: the failed page is
// asked again only when the user scrolls (or presses a key) again, never in a loop. An answer that belongs
// to an older reload must be dropped without calling either.
class NextPageTrigger : public QObject
{
    Q_OBJECT

public:
    static inline const QString loadingText = QStringLiteral("جارٍ تحميل المزيد...");

    // Watches the area for its lifetime; owned by the area.
    explicit NextPageTrigger(QAbstractScrollArea* area);

    // A new first page is shown: forget any page in flight.
    void reset(bool morePages);
    void pageLoaded(bool morePages);
    void pageFailed();

    bool hasMorePages() const { return m_morePages; }
    bool isLoadingPage() const { return m_loading; }
    // A look at the area is still due (after a layout, or to confirm that short rows fit): until it has run,
    // the trigger has not decided whether to ask.
    bool isCheckPending() const { return m_checkPending || m_fitConfirmPending; }

signals:
    void nextPageRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Checks after the view has laid out what it was just given.
    void checkLater();
    void check();
    void showHint(bool shown);

    QAbstractScrollArea* m_area;
    QPointer<QLabel> m_hint;
    bool m_morePages = false;
    bool m_loading = false;
    static constexpr int fitConfirmDelayMs = 50;

    bool m_checkPending = false;
    bool m_fitConfirmed = false;
    bool m_fitConfirmPending = false;
};

} // namespace talvo::ui
