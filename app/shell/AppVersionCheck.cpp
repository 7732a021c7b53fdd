/*
 * Asks the service's app-version endpoint whether this build should or must be updated, and turns
 * the JSON answer into an AppVersionInfo or nothing. run builds the URL from the app key, the
 * platform, the version name and the build number. It sends a GET that accepts only JSON within
 * the given limit and hands the judged answer to fromAnswer. Any exception on the way is logged
 * and ends as nothing, so callers never see an error from the check.
 */
#include "AppVersionCheck.h"

#include "service/JsonRules.h"
#include "service/PlatformService.h"

#include <QDebug>

namespace talvo {

namespace {
// Built outside the coroutine: GCC 12 cannot keep string-literal temporaries in a coroutine frame.
HttpHeaders acceptJsonOnly()
{
    return {{"Accept", "application/json"}};
}
const QByteArray getMethod = QByteArrayLiteral("GET");
} // namespace

std::optional<AppVersionInfo> AppVersionCheck::fromAnswer(const nlohmann::ordered_json& answer)
{
    // Without a true "configured" flag the answer carries no policy for this app, and nothing is
    // shown.
    if (!jsonFlag(answer, "configured")) {
        return std::nullopt;
    }
    AppVersionInfo info;
    info.updateAvailable = jsonFlag(answer, "update_available");
    const auto minimumOk = answer.find("minimum_version_ok");
    // Only an explicit boolean false counts as below the minimum; a missing or non-boolean value
    // leaves it false. For example, {"minimum_version_ok": false, "force_update": false} still
    // gives forced = true.
    const bool belowMinimum = minimumOk != answer.end() && minimumOk->is_boolean() && !minimumOk->get<bool>();
    info.forced = jsonFlag(answer, "force_update") || belowMinimum;
    info.updateUrl = jsonText(answer, "update_url", QString());
    info.releaseNotes = jsonText(answer, "release_notes", QString());
    info.latestVersion = jsonText(answer, "latest_version", QString());
    return info;
}

QCoro::Task<std::optional<AppVersionInfo>> AppVersionCheck::run(PlatformService& service, QString versionName,
                                                                QString buildNumber, std::chrono::milliseconds limit)
{
    try {
        ApiClient& api = service.api();
        // No token: the check also runs before anyone has signed in.
        const QUrl url = api.buildUrl(QStringLiteral("/mobile/app-version"), {{QStringLiteral("app_key"), appKey},
                                                                              {QStringLiteral("platform"), platform},
                                                                              {QStringLiteral("current_version"), versionName},
                                                                              {QStringLiteral("current_build"), buildNumber}});
        const HttpResponse response = co_await api.send(getMethod, url, acceptJsonOnly(), std::nullopt, limit);
        // An exception from sending, from judging or from reading the answer lands in the catch
        // below.
        co_return fromAnswer(api.judge(response));
    } catch (const std::exception& error) {
        qDebug() << "app version check failed:" << error.what();
    }
    // Reached only after a caught exception.
    co_return std::nullopt;
}

} // namespace talvo
