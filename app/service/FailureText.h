#pragma once

#include <QString>

#include <exception>

namespace talvo {

// The text a screen shows for a failure that reached it: the service's own sentence for ApiException and the
// offline layer's sentence for its local refusal; an Arabic sentence of ours for the kinds that carry no text
// meant for users (connection failures, which say whether the request went out, time-outs, answers of the wrong
// shape, anything else). A connection failure's own words go to the log.
QString failureText(const std::exception_ptr& failure);

} // namespace talvo
