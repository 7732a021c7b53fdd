#include "FailureText.h"

#include "core/TransportErrors.h"
#include "service/ApiException.h"
#include "service/JsonTypeError.h"

#include <QtDebug>

namespace talvo {

namespace {

// The offline layer's own refusal while the service counts as unreachable: already a sentence for users.
const QString unreachableRefusal = QStringLiteral("تعذر الوصول إلى الخادم مؤقتاً.");
// Nothing went out: no connection, or the request was refused before it was written.
const QString noConnectionMessage = QStringLiteral("تعذر الاتصال بالخادم. تحقق من الشبكة وأعد المحاولة.");
// The request went out and the connection ended before a whole answer came.
const QString connectionLostMessage = QStringLiteral("انقطع الاتصال بالخادم قبل وصول رده.");

} // namespace

QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e.message();
    } catch (const TransportError& e) {
        if (e.message() == unreachableRefusal) {
            return e.message();
        }
        // The socket's and the HTTP reader's own words are English and name nothing the user can act on: they go
        // to the log, and the user reads whether the request got out.
        qWarning().noquote() << "transport failure:" << e.message() << e.url().toString(QUrl::RemoveQuery);
        return e.mayHaveBeenSent() ? connectionLostMessage : noConnectionMessage;
    } catch (const TimeoutError&) {
        return QStringLiteral("انتهت مهلة الاتصال بالخادم.");
    } catch (const JsonTypeError&) {
        return QStringLiteral("تعذر قراءة استجابة الخادم.");
    } catch (...) {
        return QStringLiteral("تعذر إتمام العملية.");
    }
}

} // namespace talvo
