#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <optional>

namespace talvo {

// The TLS trust of every HTTPS request the application makes: the system's certificate authorities unless
// the embedding code names its own. The program itself never does; tests use it to trust a throw-away
// authority and nothing else. Peer verification is never switched off here.
class TlsSettings
{
public:
    // Every later request trusts exactly these authorities; an empty list goes back to the system's.
    static void setTrustedAuthorities(const QList<QSslCertificate>& authorities);
    // The configuration for a request: nothing when the system's defaults apply.
    static std::optional<QSslConfiguration> configuration();
    // Changes with every call of setTrustedAuthorities, so that connections and sessions made under another
    // trust are not used again.
    static quint64 generation();
};

} // namespace talvo
