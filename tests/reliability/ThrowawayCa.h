#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace talvo::test {

// A certificate authority that lives only as long as the test: it issues server certificates with the
// names and validity the test asks for. Built with OpenSSL at run time; nothing is kept on disk.
class ThrowawayCa
{
public:
    struct Issued
    {
        QByteArray certificatePem;
        QByteArray keyPem;
    };

    explicit ThrowawayCa(const QString& commonName);
    ~ThrowawayCa();
    ThrowawayCa(const ThrowawayCa&) = delete;
    ThrowawayCa& operator=(const ThrowawayCa&) = delete;

    bool isValid() const;
    QByteArray certificatePem() const;

    // names: subject alternative names as OpenSSL writes them ("DNS:localhost", "IP:127.0.0.1"). Validity
    // runs from validFromDays to validUntilDays counted from now (negative: in the past).
    Issued issue(const QStringList& names, int validFromDays = -1, int validUntilDays = 30) const;

private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
};

} // namespace talvo::test
