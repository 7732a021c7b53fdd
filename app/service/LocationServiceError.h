#pragma once

#include <QString>

#include <stdexcept>

namespace talvo {

// The failure of the location service, which screens tell apart by HTTP status (0: no answer received).
class LocationServiceError : public std::runtime_error
{
public:
    LocationServiceError(const QString& message, int status);
    QString message() const { return m_message; }
    int status() const { return m_status; }

private:
    QString m_message;
    int m_status;
};

} // namespace talvo
