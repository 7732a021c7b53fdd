#include "WarehouseService.h"

namespace talvo {

WarehouseService::WarehouseService(QString baseUrl, HttpTransport& transport, TokenSource tokenSource, QObject* parent)
    : QObject(parent),
      m_api(std::move(baseUrl), transport, std::move(tokenSource), QStringLiteral("تعذر إتمام العملية."), std::nullopt)
{
}

} // namespace talvo
