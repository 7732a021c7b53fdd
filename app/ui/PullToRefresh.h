#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

class QAbstractScrollArea;
class QLabel;

namespace talvo::ui {

// Pull-to-refresh for a scrolling list on a desktop: dragging the list down from its top by more than the
// threshold, or F5 while it has the focus, asks for a refresh. Screens add a visible refresh control beside it
// because most desktops have no touch screen.
class PullToRefresh : public QObject
{
    Q_OBJECT

public:
    static constexpr int threshold = 72;

    // Watches the area for its lifetime; owned by the area.
    explicit PullToRefresh(QAbstractScrollArea* area);

signals:
    void refreshRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHint(int distance);
    void hideHint();

    QAbstractScrollArea* m_area;
    QPointer<QLabel> m_hint;
    std::optional<int> m_pressY;
    int m_distance = 0;
};

} // namespace talvo::ui
