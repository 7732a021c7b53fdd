#include "TeamService.h"

namespace talvo {

TeamService::TeamService(QString baseUrl, TokenSource tokenSource, QObject* parent)
    : QObject(parent),
      m_api(std::move(baseUrl), NetworkHttpClient::createShared(), std::move(tokenSource),
            QStringLiteral("تعذر إتمام العملية."), std::chrono::seconds(15), ApiClient::Decoding::lenient)
{
}

} // namespace talvo
