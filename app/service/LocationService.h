#pragma once

#include "core/NetworkHttpClient.h"
#include "service/ApiClient.h"

#include <QObject>

#include <chrono>

namespace talvo {

// The endpoints "/organization/location": the verified facility location. Its answers are decoded strictly and
// every failure is a LocationServiceError carrying the HTTP status.
// Goes to the service directly, over its own HTTP client, never through the offline cache.
class LocationService : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds readTimeout{8000};
    static constexpr std::chrono::milliseconds writeTimeout{15000};
    LocationService(QString baseUrl, TokenSource tokenSource, QObject* parent = nullptr);

    ApiClient& api() { return m_api; }

private:
    NetworkHttpClient m_http;
    ApiClient m_api;
};

} // namespace talvo
