#include "AccountService.h"

namespace talvo {

AccountService::AccountService(QString baseUrl, TokenSource tokenSource, QObject* parent)
    : QObject(parent),
      m_api(std::move(baseUrl), NetworkHttpClient::createShared(), std::move(tokenSource),
            QStringLiteral("تعذر إتمام العملية."), std::chrono::seconds(15), ApiClient::Decoding::lenient)
{
}

} // namespace talvo
