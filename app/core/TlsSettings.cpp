#include "TlsSettings.h"

namespace talvo {

namespace {

std::optional<QSslConfiguration>& custom()
{
    static std::optional<QSslConfiguration> configuration;
    return configuration;
}

quint64& generationCounter()
{
    static quint64 counter = 0;
    return counter;
}

} // namespace

void TlsSettings::setTrustedAuthorities(const QList<QSslCertificate>& authorities)
{
    ++generationCounter();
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

quint64 TlsSettings::generation()
{
    return generationCounter();
}

} // namespace talvo
