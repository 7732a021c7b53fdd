/*
 * Turns the command-line arguments into the service's base URL, or into an error text.
 * fromArguments takes the value of the last "--api-base=" argument, or the default when there is
 * none, and hands it to fromBaseUrl. fromBaseUrl trims blanks and trailing slashes and parses the
 * text strictly. It accepts the URL only over https, or over http to a loopback host.
 */
#include "ServiceSettings.h"

#include <QHostAddress>
#include <QUrl>

namespace talvo {

namespace {

const QString argumentPrefix = QStringLiteral("--api-base=");

bool isLoopbackHost(const QString& host)
{
    // "localhost" is matched without regard to case. Any other host counts only when it parses as
    // an IP address that is loopback, so a host name that merely resolves to loopback is refused.
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

ServiceSettings::ServiceSettings(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}

ParsedServiceSettings ServiceSettings::fromArguments(const QStringList& arguments)
{
    QString baseUrl = defaultBaseUrl;
    for (const QString& argument : arguments) {
        if (argument.startsWith(argumentPrefix)) {
            baseUrl = argument.mid(argumentPrefix.size());
        }
    }
    return fromBaseUrl(baseUrl);
}

ParsedServiceSettings ServiceSettings::fromBaseUrl(const QString& baseUrl)
{
    QString text = baseUrl.trimmed();
    while (text.endsWith(u'/')) {
        text.chop(1);
    }
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        // The error quotes the argument as it was given, before trimming.
        return {std::nullopt, QStringLiteral("--api-base: not a valid URL: %1").arg(baseUrl)};
    }
    // Endpoint paths are appended to the text, so a query, a fragment or credentials would end up misplaced.
    if (url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
        return {std::nullopt, QStringLiteral("--api-base: the URL must not carry a query, fragment or user name")};
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https")) {
        return {ServiceSettings(text), {}};
    }
    if (scheme == QStringLiteral("http") && isLoopbackHost(url.host())) {
        return {ServiceSettings(text), {}};
    }
    return {std::nullopt, QStringLiteral("--api-base: refused %1: only https is allowed, or http to a loopback address")
                              .arg(url.toDisplayString())};
}

} // namespace talvo
