#pragma once

#include <QString>

#include <optional>

namespace talvo {

// The two figures that mean new work: orders waiting for review (the dashboard's counter) and unread
// notifications (the header's badge).
struct WorkCounts
{
    qint64 awaitingReview = 0;
    qint64 unread = 0;

    bool operator==(const WorkCounts&) const = default;
};

// What one look for new work saw, and the state it is judged in.
struct AlertInput
{
    // The figures of the last look that counted for this session; none before the first one.
    std::optional<WorkCounts> previous;
    WorkCounts current;
    // The answer came from the offline cache: old figures, which must neither alert nor become the baseline.
    bool fromCache = false;
    // The session the look was made for is still the one signed in (same token, same warehouse).
    bool sameSession = true;
    bool alertsOn = true;
    bool soundOn = true;
    bool windowActive = false;
};

// What to do about one look; a pure function of AlertInput so that every combination can be checked.
struct AlertDecision
{
    bool notify = false;
    qint64 newOrders = 0;
    qint64 newNotifications = 0;
    bool sound = false;
    bool requestAttention = false;
    // The figure the tray icon shows; none hides it.
    std::optional<qint64> trayCount;
    // The baseline the next look is judged against (unchanged when this look does not count).
    std::optional<WorkCounts> baseline;

    static AlertDecision decide(const AlertInput& input);

    // The texts of the system notification.
    QString title() const;
    QString message() const;
};

} // namespace talvo
