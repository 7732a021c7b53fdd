#pragma once

#include <QString>

#include <stdexcept>

namespace talvo {

// A member of an answer has a JSON type its parser cannot read (a string where a list is required). It is a
// fault of the answer or of the parser, never shown to the user as a service message.
class JsonTypeError : public std::runtime_error
{
public:
    explicit JsonTypeError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace talvo
