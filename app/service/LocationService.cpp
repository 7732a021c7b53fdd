#include "LocationService.h"

namespace talvo {

LocationService::LocationService(QString baseUrl, TokenSource tokenSource, QObject* parent)
    : QObject(parent), m_api(std::move(baseUrl), m_http, std::move(tokenSource), QStringLiteral("تعذر تنفيذ العملية."),
                             writeTimeout, ApiClient::Decoding::strict)
{
}

} // namespace talvo
