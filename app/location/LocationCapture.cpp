/*
 * Runs a one-shot capture as a chain of checks on the platform geolocation. Each failed check ends
 * the coroutine with a refusal Outcome, so only a fresh, real and precise fix reaches the service.
 * A LocationServiceError passes its own message to the user; any other exception is logged and
 * replaced by a general sentence. The static helpers put the accuracy, in whole metres, into the
 * refusal and the confirmation.
 */
#include "LocationCapture.h"

#include "platform/Geolocation.h"
#include "service/LocationService.h"
#include "service/LocationServiceError.h"

#include <QDebug>

#include <cmath>

namespace talvo {

namespace {

// Rounds to the nearest metre, e.g. 42.5 gives 43 and 99.4 gives 99; an infinite or NaN accuracy
// shows as 0, so the sentence always has a number.
QString wholeMetres(double accuracyMeters)
{
    return QString::number(std::isfinite(accuracyMeters) ? std::llround(accuracyMeters) : 0LL);
}

} // namespace

// Example: 100.0 passes, but 100.4 fails even though the refusal would show it as 100 metres.
bool LocationCapture::isAcceptedAccuracy(double accuracyMeters)
{
    // Not NaN, more than nothing, and at most the limit exactly.
    return accuracyMeters > 0 && accuracyMeters <= maxAccuracyMeters;
}

QString LocationCapture::accuracyRefusal(double accuracyMeters)
{
    return QStringLiteral("دقة الموقع الحالية ") + wholeMetres(accuracyMeters) +
           QStringLiteral(" متر. انتقل قرب نافذة أو إلى مكان مفتوح حتى تصبح الدقة 100 متر أو أقل.");
}

QString LocationCapture::savedMessage(double accuracyMeters)
{
    return QStringLiteral("تم تثبيت الموقع الفعلي بدقة ") + wholeMetres(accuracyMeters) + QStringLiteral(" متر.");
}

QCoro::Task<LocationCapture::Outcome> LocationCapture::run(std::shared_ptr<LocationService> service,
                                                            std::shared_ptr<Clock> clock)
{
    // A null clock falls back to the system clock, so callers and tests may pass none.
    if (!clock) {
        clock = Clock::system();
    }
    Geolocation* geolocation = service->geolocation();
    try {
        // A missing geolocation is reported like switched-off services; the short-circuit keeps
        // the await from running on null.
        if (!geolocation || !co_await geolocation->isLocationServiceEnabled()) {
            co_return Outcome{false, QStringLiteral("خدمة الموقع GPS متوقفة. شغّلها ثم أعد المحاولة.")};
        }
        LocationPermission permission = co_await geolocation->checkPermission();
        // Only an unsettled or plain denial is asked for again; deniedForever is not requested
        // again and gets its own refusal below.
        if (permission == LocationPermission::denied || permission == LocationPermission::unableToDetermine) {
            permission = co_await geolocation->requestPermission();
        }
        if (permission == LocationPermission::deniedForever) {
            co_return Outcome{false,
                              QStringLiteral("صلاحية الموقع مرفوضة نهائياً. افتح إعدادات التطبيق وفعّل الموقع الدقيق.")};
        }
        // Whatever remains that is neither whileInUse nor always, such as a request still answered
        // with denied, is refused here.
        if (permission != LocationPermission::whileInUse && permission != LocationPermission::always) {
            co_return Outcome{false, QStringLiteral("يجب منح صلاحية الموقع الدقيق لاستخدام النظام.")};
        }
        if (co_await geolocation->isApproximateOnly()) {
            co_return Outcome{
                false, QStringLiteral("الموقع التقريبي غير مقبول. فعّل خيار الموقع الدقيق من إعدادات التطبيق.")};
        }

        // Both readings come from the injected clock. Example: a fix handed over 35.6 s after
        // asking is refused, since 35 s plus 0.5 s of slack is 35.5 s.
        const UtcTime asked = clock->now();
        const std::optional<PositionFix> fix = co_await geolocation->currentPosition(fixLimit);
        // A fix that arrives well after the limit is as good as none: the platform did not keep to it. The slack
        // covers a fix handed over on the limit's own tick.
        if (!fix || clock->now() - asked > fixLimit + fixLimitSlack) {
            co_return Outcome{false, QStringLiteral("تعذر الحصول على قراءة GPS دقيقة خلال الوقت المحدد. انتقل إلى "
                                                    "مكان مفتوح وأعد المحاولة.")};
        }
        if (fix->simulated) {
            co_return Outcome{false,
                              QStringLiteral("تم اكتشاف موقع وهمي. أوقف تطبيقات تغيير الموقع واستخدم GPS الفعلي.")};
        }
        if (!isAcceptedAccuracy(fix->accuracyMeters)) {
            co_return Outcome{false, accuracyRefusal(fix->accuracyMeters)};
        }

        // submit may throw LocationServiceError, whose message reaches the user through the first
        // catch below.
        const LocationStatus status = co_await service->submit(*fix);
        // The result counts as saved only when the service reports it verified; any other answer
        // is a refusal.
        if (!status.verified) {
            co_return Outcome{false, QStringLiteral("لم يؤكد الخادم حفظ الموقع.")};
        }
        co_return Outcome{true, savedMessage(fix->accuracyMeters)};
    } catch (const LocationServiceError& error) {
        co_return Outcome{false, error.message()};
    } catch (const std::exception& error) {
        // Only the log gets the exception text; the user sees the general sentence.
        qDebug() << "capturing the location failed:" << error.what();
        co_return Outcome{false, QStringLiteral("تعذر تنفيذ العملية.")};
    }
}

} // namespace talvo
