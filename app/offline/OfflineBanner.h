#pragma once

#include "core/Clock.h"
#include "offline/OfflineReadStatus.h"
#include "offline/ReachabilityMonitor.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;

namespace talvo {

// The strip at the top of the root page that says whether what is shown is live, saved or missing, and that
// writing is stopped while the service cannot be reached.
class OfflineBanner : public QWidget
{
    Q_OBJECT

public:
    struct Content
    {
        bool visible = false;
        QString text;
        QColor background;
        bool savedDataIcon = false;
    };

    OfflineBanner(ReachabilityMonitor* monitor, std::shared_ptr<Clock> clock = Clock::system(),
                  QWidget* parent = nullptr);

    // What the banner shows for a read status and the monitor's answer.
    static Content contentFor(const OfflineReadStatus& status, bool reachable, UtcTime now);
    // "منذ 5 دقيقة" and the like, for a saved time.
    static QString ageText(const std::optional<UtcTime>& savedAt, UtcTime now);

    QString text() const;
    QColor background() const { return m_content.background; }

    static constexpr int maxLines = 3;
    // The text wrapped at width, cut after maxLines lines with an ellipsis closing the last one; the lines are
    // separated by line breaks.
    static QString fitToLines(const QString& text, const QFont& font, int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showText();

    // The root destroys the monitor before its child widgets; a banner outliving it shows the service as
    // unreachable.
    QPointer<ReachabilityMonitor> m_monitor;
    std::shared_ptr<Clock> m_clock;
    QLabel* m_icon;
    QLabel* m_text;
    Content m_content;
};

} // namespace talvo
