#pragma once

#include "core/NetworkHttpClient.h"
#include "service/ApiClient.h"

#include <QObject>

#include <chrono>

namespace talvo {

// The endpoints "/auth/profile", "/auth/password" and "/auth/logout-other-devices": the user's own account security.
// Goes to the service directly, over its own HTTP client, never through the offline cache.
class AccountService : public QObject
{
    Q_OBJECT

public:
    AccountService(QString baseUrl, TokenSource tokenSource, QObject* parent = nullptr);

    ApiClient& api() { return m_api; }

private:
    ApiClient m_api;
};

} // namespace talvo
