#include "AlertDecision.h"

#include <QStringList>

#include <algorithm>

namespace talvo {

AlertDecision AlertDecision::decide(const AlertInput& input)
{
    AlertDecision decision;
    decision.baseline = input.previous;
    if (!input.sameSession) {
        // Figures of a session that is gone (signed out, or another warehouse now) say nothing about this one.
        return decision;
    }
    if (input.fromCache) {
        decision.trayCount = input.alertsOn && input.previous ? std::optional(input.previous->awaitingReview)
                                                              : std::nullopt;
        return decision;
    }
    // The figures move on even while alerts are off, so turning them back on never announces old work.
    decision.baseline = input.current;
    if (!input.alertsOn) {
        return decision;
    }
    decision.trayCount = input.current.awaitingReview;
    if (!input.previous) {
        // What was waiting when the program opened is not news.
        return decision;
    }
    decision.newOrders = std::max<qint64>(0, input.current.awaitingReview - input.previous->awaitingReview);
    decision.newNotifications = std::max<qint64>(0, input.current.unread - input.previous->unread);
    decision.notify = decision.newOrders > 0 || decision.newNotifications > 0;
    decision.sound = decision.notify && input.soundOn;
    decision.requestAttention = decision.notify && !input.windowActive;
    return decision;
}

QString AlertDecision::title() const
{
    return newOrders > 0 ? QStringLiteral("طلبات جديدة") : QStringLiteral("إشعارات جديدة");
}

QString AlertDecision::message() const
{
    QStringList lines;
    if (newOrders > 0) {
        lines.append(QStringLiteral("طلبات جديدة بانتظار المراجعة: %1").arg(newOrders));
    }
    if (newNotifications > 0) {
        lines.append(QStringLiteral("إشعارات جديدة غير مقروءة: %1").arg(newNotifications));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace talvo
