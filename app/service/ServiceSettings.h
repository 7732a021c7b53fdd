#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace talvo {

struct ParsedServiceSettings;

// The one setting of the program: the service's base URL, from "--api-base=URL" on the command line.
class ServiceSettings
{
public:
    static inline const QString defaultBaseUrl = QStringLiteral("https://api.talvo-pharma.com/api/v1");

    // The last "--api-base=" wins. A base URL that is not https is refused unless its host is loopback,
    // because the bearer token must never cross a network in clear text.
    static ParsedServiceSettings fromArguments(const QStringList& arguments);
    // The same check for one URL text.
    static ParsedServiceSettings fromBaseUrl(const QString& baseUrl);

    // Without a trailing "/", so that "{base}" + "/path" has exactly one slash.
    const QString& baseUrl() const { return m_baseUrl; }

private:
    explicit ServiceSettings(QString baseUrl);

    QString m_baseUrl;
};

struct ParsedServiceSettings
{
    std::optional<ServiceSettings> settings;
    QString error; // why the arguments were refused; empty when settings is set
};

} // namespace talvo
