#include "TlsSettings.h"

namespace talvo {

namespace {

std::optional<QSslConfiguration>& custom()
{
    static std::optional<QSslConfiguration> configuration;
    return configuration;
}

} // namespace

void TlsSettings::setTrustedAuthorities(const QList<QSslCertificate>& authorities)
{
    if (authorities.isEmpty()) {
        custom().reset();
        return;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replacing the list also stops Qt from loading system roots on demand, so nothing else is trusted.
    configuration.setCaCertificates(authorities);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    custom() = configuration;
}

std::optional<QSslConfiguration> TlsSettings::configuration()
{
    return custom();
}

} // namespace talvo
