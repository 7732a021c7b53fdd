/*
 * Wraps the three account-security endpoints in one lenient ApiClient, which has its own network
 * client, a 15-second limit and a fixed fallback error text. Each call builds its JSON body,
 * awaits the client and reads the success answer.
 */
#include "AccountService.h"

#include "JsonRules.h"

namespace talvo {

// Lenient decoding makes a refusal raise ApiException with the server's first error or message, or
// with this fallback text when it has neither.
AccountService::AccountService(QString baseUrl, TokenSource tokenSource, QObject* parent)
    : QObject(parent),
      m_api(std::move(baseUrl), NetworkHttpClient::createShared(), std::move(tokenSource),
            QStringLiteral("تعذر إتمام العملية."), std::chrono::seconds(15), ApiClient::Decoding::lenient)
{
}

QCoro::Task<AccountProfile> AccountService::getProfile()
{
    const ordered_json answer = co_await m_api.get(QStringLiteral("/auth/profile"));
    co_return AccountProfile::parse(answer);
}

QCoro::Task<void> AccountService::changePassword(QString currentPassword, QString newPassword, QString confirmation)
{
    ordered_json body = ordered_json::object();
    // toStdString gives UTF-8, the encoding nlohmann keeps in its strings.
    body["current_password"] = currentPassword.toStdString();
    body["password"] = newPassword.toStdString();
    body["password_confirmation"] = confirmation.toStdString();
    co_await m_api.put(QStringLiteral("/auth/password"), std::move(body));
}

QCoro::Task<qint64> AccountService::logoutOtherDevices()
{
    const ordered_json answer =
        co_await m_api.post(QStringLiteral("/auth/logout-other-devices"), ordered_json::object());
    co_return jsonInt(answer, "revoked_tokens");
}

} // namespace talvo
