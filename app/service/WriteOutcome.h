#pragma once

#include <exception>

namespace talvo {

// Whether a write that ended in this failure may have been carried out by the service all the same, so that
// offering to send it again could record it twice. Only the service's own refusal (an answer that is not a
// success) and a request that never went out (no connection, the offline layer refusing while the service
// counts as unreachable, no token to send) are known to have written nothing. A time-out, a connection lost
// after the request went out, a success whose answer cannot be read, and any failure of an unknown kind may
// have written.
bool mayHaveWritten(const std::exception_ptr& failure);

} // namespace talvo
