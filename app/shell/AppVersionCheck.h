#pragma once

#include "service/PlatformService.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

#include <nlohmann/json.hpp>

#include <optional>

namespace talvo {

// What the service says about the running build; absent when there is nothing to show.
struct AppVersionInfo
{
    bool updateAvailable = false;
    bool forced = false;
    QString updateUrl;
    QString releaseNotes;
    QString latestVersion;
};

// Asks the service once per run whether this build must or should be updated.
class AppVersionCheck
{
public:
    static inline const QString appKey = QStringLiteral("warehouse");
    static inline const QString platform = QStringLiteral("android");

    // Nothing when the service has no policy for this app, or on any failure or once limit has passed: the check
    // is never shown.
    static QCoro::Task<std::optional<AppVersionInfo>> run(PlatformService& service, QString versionName,
                                                          QString buildNumber,
                                                          std::chrono::milliseconds limit = PlatformService::appVersionTimeout);
    // The answer read as the rules say; nothing unless "configured" is true.
    static std::optional<AppVersionInfo> fromAnswer(const nlohmann::ordered_json& answer);
};

} // namespace talvo
