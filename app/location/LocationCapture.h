#pragma once

#include "core/Clock.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

namespace talvo {

class LocationService;

// "Capture and save": takes one precise satellite fix, refuses whatever the service must never receive
// (services off, no permission, approximate only, no fix in time, a simulated or imprecise fix) and submits
// the rest. Every refusal carries the sentence to show the user.
class LocationCapture
{
public:
    static constexpr std::chrono::milliseconds fixLimit{35000};
    static constexpr std::chrono::milliseconds fixLimitSlack{500};
    static constexpr double maxAccuracyMeters = 100.0;

    struct Outcome
    {
        bool saved = false;
        QString message;
    };

    static inline const QString progressMessage = QStringLiteral("جارٍ التحقق من GPS ودقة الموقع...");

    static QCoro::Task<Outcome> run(std::shared_ptr<LocationService> service, std::shared_ptr<Clock> clock);

    // "دقة الموقع الحالية N متر. ..." with the accuracy rounded to whole metres.
    static QString accuracyRefusal(double accuracyMeters);
    static QString savedMessage(double accuracyMeters);
    static bool isAcceptedAccuracy(double accuracyMeters);
};

} // namespace talvo
