#pragma once

#include "core/HttpTransport.h"
#include "service/ApiClient.h"

#include <QObject>

namespace talvo {

// Everything under "/warehouse/". Its transport is the offline-aware read client its owner (the home shell)
// gives it, which applies its own time limits, so this client sets none.
class WarehouseService : public QObject
{
    Q_OBJECT

public:
    // transport must outlive the service.
    WarehouseService(QString baseUrl, HttpTransport& transport, TokenSource tokenSource, QObject* parent = nullptr);

    ApiClient& api() { return m_api; }

private:
    ApiClient m_api;
};

} // namespace talvo
