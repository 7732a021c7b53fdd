#include "WriteOutcome.h"

#include "core/TransportErrors.h"
#include "service/ApiException.h"
#include "service/LocationServiceError.h"

namespace talvo {

bool mayHaveWritten(const std::exception_ptr& failure)
{
    if (!failure) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException&) {
        return false;
    } catch (const LocationServiceError& e) {
        // Its status is 0 when no answer came, and a success when the answer could not be read.
        return e.status() == 0 || (e.status() >= 200 && e.status() <= 299);
    } catch (const TransportError& e) {
        return e.mayHaveBeenSent();
    } catch (...) {
        return true;
    }
}

} // namespace talvo
