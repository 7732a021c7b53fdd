#pragma once

#include "core/NetworkHttpClient.h"
#include "service/ApiClient.h"

#include <QObject>

#include <chrono>

namespace talvo {

// The endpoints "/team" and below: the warehouse's staff accounts.
// Goes to the service directly, over its own HTTP client, never through the offline cache.
class TeamService : public QObject
{
    Q_OBJECT

public:
    TeamService(QString baseUrl, TokenSource tokenSource, QObject* parent = nullptr);

    ApiClient& api() { return m_api; }

private:
    ApiClient m_api;
};

} // namespace talvo
