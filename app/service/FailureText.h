#pragma once

#include <QString>

#include <exception>

namespace talvo {

// The text a screen shows for a failure that reached it: the service's own sentence for ApiException and the
// transport's message for connection failures and local refusals; an Arabic sentence for the kinds that
// carry no text meant for users (time-outs, answers of the wrong shape, anything else).
QString failureText(const std::exception_ptr& failure);

} // namespace talvo
