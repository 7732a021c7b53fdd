/*
 * Builds the failure filter that keeps a paged list's old rows on every failure except an
 * ApiException; each quiet failure is logged with the list's name.
 */
#include "ListFailures.h"

#include "service/ApiException.h"
#include "service/FailureText.h"

#include <QDebug>

namespace talvo {

ui::PagedListBase::FailureFilter quietUnlessRefused(const char* list)
{
    // Only the pointer is captured, so list must stay valid as long as the filter does; a string
    // literal always does.
    return [list](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException&) {
            return false;
        } catch (...) {
            qWarning() << list << "load failed:" << failureText(failure);
            return true;
        }
    };
}

} // namespace talvo
