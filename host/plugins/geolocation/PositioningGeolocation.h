#pragma once

#include "platform/Geolocation.h"

#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvo {

struct PositioningLimits
{
    // How long a permission check waits for the service's answer.
    std::chrono::milliseconds check{3000};
    // How long it waits before a remembered grant stands in for an answer still to come.
    std::chrono::milliseconds bridge{1000};
    // How long a request of the permission waits.
    std::chrono::milliseconds request{10000};
};

// The operating system's own location service through Qt Positioning: the Windows location API on Windows,
// GeoClue on Linux. Qt 6.4 cannot ask for the permission without using the service, so every permission check
// asks the service for a position and reads its answer:
// - no service at all, or one offering no positioning method (location switched off in the system, or access
//   taken away on Windows), or a source that reports itself closed: denied for good, only the system's settings
//   change it;
// - an access error: denied for good;
// - a position, or the service's own time-out (it took the request and did not refuse it; the fix is merely
//   slow): granted;
// - no word at all within the wait: the last answer the service gave, here or in an earlier run, when there is
//   one; otherwise not granted.
// A remembered grant only bridges a slow answer: the service is always asked, and whatever it says within the
// bridge overrules the memory, so access withdrawn in the settings closes the gate at the next check.
// It cannot tell a simulated position, so none is reported as simulated; a position without a horizontal
// accuracy is given accuracy 0, which the capture refuses.
class PositioningGeolocation : public Geolocation
{
public:
    using Limits = PositioningLimits;
    using SourceFactory = std::function<QGeoPositionInfoSource*()>;

    // openSettings opens the system's location page where the platform has one (nothing on others). makeSource
    // gives the position source (the system's default when empty); answerFile is where the service's last answer
    // is kept (the program's native settings when empty).
    explicit PositioningGeolocation(std::function<bool()> openSettings, SourceFactory makeSource = {},
                                    QString answerFile = {}, Limits limits = {});
    ~PositioningGeolocation() override;

    QCoro::Task<bool> isLocationServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<bool> isApproximateOnly() override;
    QCoro::Task<std::optional<PositionFix>> currentPosition(std::chrono::milliseconds limit) override;
    QCoro::Task<bool> openAppSettings() override;
    QCoro::Task<bool> openLocationSettings() override;

    // The service's last answer as kept: nothing, or whether it refused.
    std::optional<bool> rememberedRefusal() const { return m_refused; }

private:
    // The shortest request worth sending again: below it a source may end the request at once.
    static constexpr qint64 minimumRequestMs = 1000;

    enum class Answer { position, refused, unavailable, accepted, silent };
    struct Asked
    {
        Answer answer = Answer::silent;
        std::optional<QGeoPositionInfo> position;
    };

    QGeoPositionInfoSource* source();
    bool hasFacility();
    // One update request of at most limit; waits at most wait for the answer (the request goes on after that and
    // its answer is still remembered).
    QCoro::Task<Asked> ask(std::chrono::milliseconds limit, std::chrono::milliseconds wait);
    QCoro::Task<LocationPermission> askPermission(std::chrono::milliseconds limit, std::chrono::milliseconds wait);
    void hear(const std::optional<QGeoPositionInfo>& position, QGeoPositionInfoSource::Error error);
    void rememberAnswer(bool refused);

    std::function<bool()> m_openSettings;
    SourceFactory m_makeSource;
    QString m_answerFile;
    Limits m_limits;
    QPointer<QGeoPositionInfoSource> m_source;
    bool m_sourceLooked = false;
    // A request of ours has not been answered yet.
    bool m_requestOpen = false;
    std::optional<bool> m_refused;
};

} // namespace talvo
