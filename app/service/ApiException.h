#pragma once

#include <QString>

#include <stdexcept>

namespace talvo {

// A failed answer of the service, carrying one Arabic sentence ready for the user. Its text form is the
// sentence alone because some screens show the text form of whatever failure reached them.
class ApiException : public std::runtime_error
{
public:
    explicit ApiException(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace talvo
