#include "PlatformService.h"

namespace talvo {

PlatformService::PlatformService(QString baseUrl, TokenSource tokenSource, QObject* parent)
    : QObject(parent),
      m_api(std::move(baseUrl), NetworkHttpClient::createShared(), std::move(tokenSource),
            QStringLiteral("تعذر تنفيذ العملية."), std::chrono::seconds(15), ApiClient::Decoding::lenient)
{
}

} // namespace talvo
