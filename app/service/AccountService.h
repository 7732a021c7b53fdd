#pragma once

#include "core/NetworkHttpClient.h"
#include "service/AccountProfile.h"
#include "service/ApiClient.h"

#include <QObject>

#include <chrono>

namespace talvo {

// The endpoints "/auth/profile", "/auth/password" and "/auth/logout-other-devices": the user's own account security.
// Goes to the service directly, over its own HTTP client, never through the offline cache. Every operation
// raises ApiException on a refused answer and is abandoned after 15 seconds. The object must outlive the
// requests it has started.
class AccountService : public QObject
{
    Q_OBJECT

public:
    AccountService(QString baseUrl, TokenSource tokenSource, QObject* parent = nullptr);

    ApiClient& api() { return m_api; }

    QCoro::Task<AccountProfile> getProfile();
    // The three texts go exactly as typed: a password may begin or end with blanks.
    QCoro::Task<void> changePassword(QString currentPassword, QString newPassword, QString confirmation);
    // Ends every other session of this account; the number of sessions ended (0 when the answer does not say).
    QCoro::Task<qint64> logoutOtherDevices();

private:
    ApiClient m_api;
};

} // namespace talvo
