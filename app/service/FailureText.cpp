#include "FailureText.h"

#include "core/TransportErrors.h"
#include "service/ApiException.h"
#include "service/JsonTypeError.h"

namespace talvo {

QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e.message();
    } catch (const TransportError& e) {
        return e.message();
    } catch (const TimeoutError&) {
        return QStringLiteral("انتهت مهلة الاتصال بالخادم.");
    } catch (const JsonTypeError&) {
        return QStringLiteral("تعذر قراءة استجابة الخادم.");
    } catch (...) {
        return QStringLiteral("تعذر إتمام العملية.");
    }
}

} // namespace talvo
