#pragma once

#include "core/Clock.h"
#include "core/NetworkHttpClient.h"
#include "platform/Geolocation.h"
#include "service/ApiClient.h"
#include "service/LocationGateRecord.h"
#include "service/LocationPermissionState.h"
#include "service/LocationStatus.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace talvo {

class SecureStore;
class ServerCircuitBreaker;

struct LocationServiceConfig
{
    QString baseUrl;
    TokenSource tokenSource;
    // Where the gate record lives; without one nothing is remembered between checks.
    std::shared_ptr<SecureStore> secureStore;
    // The approved warehouse of the session; answers and records of another organization are refused.
    std::optional<qint64> sessionOrganizationId;
    std::shared_ptr<Geolocation> geolocation;
    std::shared_ptr<Clock> clock;
    // The process-wide breaker when not given.
    ServerCircuitBreaker* circuit = nullptr;
};

// The endpoints "/organization/location": whether the user's warehouse has a verified location, and its
// registration from a satellite fix. A verified answer is remembered in the secure store for 7 days so that
// the program can start while the service is unreachable. Goes to the service directly, over its own HTTP
// client, never through the offline cache, but keeps to the process-wide circuit breaker.
//
// Every operation keeps the object alive until it ends (create() hands out a shared pointer), so a screen that
// goes away never leaves a probe of the circuit claimed or a record half written.
class LocationService : public QObject, public std::enable_shared_from_this<LocationService>
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds readTimeout{8000};
    static constexpr std::chrono::milliseconds writeTimeout{15000};
    static inline const QString organizationType = QStringLiteral("warehouse");

    static inline const QString unreachableWithoutRecordMessage =
        QStringLiteral("تعذر الوصول إلى الخادم ولا يوجد تحقق موقع محلي صالح.");
    static inline const QString checkFailedMessage =
        QStringLiteral("تعذر الوصول إلى الخادم. سيتم استخدام آخر تحقق محلي صالح إن توفر.");
    static inline const QString submitFailedMessage =
        QStringLiteral("تعذر الوصول إلى الخادم. تحقق من الشبكة وأعد المحاولة.");
    static inline const QString mismatchMessage =
        QStringLiteral("هوية المذخر في الاستجابة لا تطابق الجلسة الحالية.");
    static inline const QString invalidReadingMessage =
        QStringLiteral("قراءة GPS غير صالحة: الإحداثيات أو الوقت خارج الحدود. أعد المحاولة.");

    // The form the gate uses: deleted later on the event loop, never inside a reply's signal.
    static std::shared_ptr<LocationService> create(LocationServiceConfig config);

    explicit LocationService(LocationServiceConfig config, QObject* parent = nullptr);
    // A bare client of the endpoints: no record, no geolocation.
    LocationService(QString baseUrl, TokenSource tokenSource, QObject* parent = nullptr);

    ApiClient& api() { return m_api; }
    Geolocation* geolocation() const { return m_geolocation.get(); }
    std::optional<qint64> sessionOrganizationId() const { return m_sessionOrganizationId; }
    // True when the last check was answered by the gate record.
    bool fromLocalRecord() const { return m_fromLocalRecord; }

    // The record when it is valid, otherwise the service's answer. Raises LocationServiceError.
    QCoro::Task<LocationStatus> check();
    // Asks the service again after a check answered by the record. Nothing when the service was not asked or did
    // not answer; raises LocationServiceError when it answered with an error.
    QCoro::Task<std::optional<LocationStatus>> refresh();
    // Registers a precise satellite reading. Raises LocationServiceError.
    QCoro::Task<LocationStatus> submit(PositionFix reading);
    QCoro::Task<LocationPermissionState> checkPermission(bool requestIfDenied);

    // Finite coordinates on the globe, a finite positive accuracy and a time between 2000 and 2099 (the years an
    // NMEA date can name): what submit sends, checked whatever the source of the reading.
    static bool isSendable(const PositionFix& reading);
    // The body of submit, members in their fixed order.
    static ordered_json submitBody(const PositionFix& reading);
    static LocationPermissionState permissionStateOf(LocationPermission permission, bool approximateOnly);

private:
    QCoro::Task<QString> requireToken();
    QCoro::Task<LocationStatus> fetchStatus(QString token);
    QCoro::Task<LocationStatus> handleAnswer(HttpResponse response, QString token);

    ApiClient m_api;
    TokenSource m_tokenSource;
    std::optional<qint64> m_sessionOrganizationId;
    std::shared_ptr<Geolocation> m_geolocation;
    std::shared_ptr<Clock> m_clock;
    ServerCircuitBreaker* m_circuit;
    LocationGateRecord m_record;
    bool m_fromLocalRecord = false;
};

} // namespace talvo
