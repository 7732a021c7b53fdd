/*
 * Talks to the service's organization location endpoint to read and register the warehouse's
 * verified location, and works out from the platform's permission answers what the user must be
 * told. check() answers from the gate record when it can; otherwise it goes through fetchStatus().
 * refresh() always asks the service, after claiming the circuit breaker's probe. submit() posts a
 * validated reading. Every service answer passes through handleAnswer(), which judges it, matches
 * it to the session's organization and saves or deletes the record. Each coroutine holds a strong
 * reference to the object until it finishes.
 */
#include "LocationService.h"

#include "LocationServiceError.h"
#include "core/IsoTime.h"
#include "core/TransportErrors.h"
#include "offline/ServerCircuitBreaker.h"

#include <QDebug>

#include <cmath>

namespace talvo {

namespace {

// The same path serves both the GET of the status and the POST of a reading.
const QString statusPath = QStringLiteral("/organization/location");

} // namespace

std::shared_ptr<LocationService> LocationService::create(LocationServiceConfig config)
{
    // The deleter calls deleteLater instead of delete, so the last release of the pointer only
    // schedules destruction on the event loop.
    return std::shared_ptr<LocationService>(new LocationService(std::move(config)),
                                            [](LocationService* service) { service->deleteLater(); });
}

// The client's default timeout is writeTimeout; reads pass readTimeout explicitly. A missing clock
// falls back to the system clock, and a missing breaker to the process-wide instance.
LocationService::LocationService(LocationServiceConfig config, QObject* parent)
    : QObject(parent)
    , m_api(config.baseUrl, NetworkHttpClient::createShared(), config.tokenSource, ApiClient::strictFallbackMessage, writeTimeout,
            ApiClient::Decoding::strict)
    , m_tokenSource(config.tokenSource)
    , m_sessionOrganizationId(config.sessionOrganizationId)
    , m_geolocation(std::move(config.geolocation))
    , m_clock(config.clock ? config.clock : Clock::system())
    , m_circuit(config.circuit ? config.circuit : &ServerCircuitBreaker::instance())
    , m_record(std::move(config.secureStore), m_clock)
{
}

// Leaves the secure store, organization id, geolocation and clock empty, and the circuit null, so
// the delegated constructor picks its defaults for the last two.
LocationService::LocationService(QString baseUrl, TokenSource tokenSource, QObject* parent)
    : LocationService(LocationServiceConfig{std::move(baseUrl), std::move(tokenSource), {}, {}, {}, {}, nullptr},
                      parent)
{
}

QCoro::Task<QString> LocationService::requireToken()
{
    const std::optional<QString> token = co_await m_tokenSource();
    // An empty token counts the same as none, and status 401 lets screens treat it as an ended
    // session.
    if (!token || token->isEmpty()) {
        throw LocationServiceError(ApiClient::sessionExpiredMessage, 401);
    }
    co_return *token;
}

QCoro::Task<LocationStatus> LocationService::check()
{
    // When the object was not made by create(), weak_from_this is empty and keep is null, so
    // nothing extends its life.
    const std::shared_ptr<LocationService> keep = weak_from_this().lock();
    // Cleared before the first await, so a check that fails or goes to the network never reports
    // an earlier record hit.
    m_fromLocalRecord = false;
    const QString token = co_await requireToken();
    // A valid record for this token and organization answers at once, without touching the network
    // or the breaker.
    if (std::optional<LocationStatus> remembered = co_await m_record.read(token, m_sessionOrganizationId)) {
        m_fromLocalRecord = true;
        co_return *remembered;
    }
    // With the breaker blocking and no record, the check fails with status 0 and sends nothing.
    if (m_circuit->isBlocked()) {
        throw LocationServiceError(unreachableWithoutRecordMessage, 0);
    }
    // In the half-open state this request claims the probe, and fetchStatus's recordSuccess or
    // recordFailure then settles it.
    if (m_circuit->isHalfOpen()) {
        m_circuit->tryBeginProbe();
    }
    co_return co_await fetchStatus(token);
}

QCoro::Task<LocationStatus> LocationService::fetchStatus(QString token)
{
    const std::shared_ptr<LocationService> keep = weak_from_this().lock();
    const HttpHeaders headers{{"Accept", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
    // Adds organization_type=warehouse to the query.
    const QUrl url = m_api.buildUrl(statusPath, {{QStringLiteral("organization_type"), organizationType}});
    std::optional<HttpResponse> response;
    try {
        // The 8 s readTimeout replaces the client's 15 s default for this GET.
        response = co_await m_api.send("GET", url, headers, std::nullopt, readTimeout);
    } catch (const std::exception& error) {
        // Whatever kept the answer away counts against the service, so a probe claimed for this request
        // always ends with a verdict.
        qDebug() << "reading the verified location failed:" << error.what();
    }
    // Any exception from send leaves response empty, so every missed answer is a breaker failure
    // and a status-0 error.
    if (!response) {
        m_circuit->recordFailure();
        throw LocationServiceError(checkFailedMessage, 0);
    }
    // Any HTTP answer, an error status included, counts as a success for the breaker, because it
    // is recorded before judge() looks at the status.
    m_circuit->recordSuccess();
    co_return co_await handleAnswer(std::move(*response), token);
}

QCoro::Task<LocationStatus> LocationService::handleAnswer(HttpResponse response, QString token)
{
    const std::shared_ptr<LocationService> keep = weak_from_this().lock();
    ordered_json body;
    std::exception_ptr refused;
    // Only a LocationServiceError from judge is held back; any other exception leaves without
    // touching the record.
    try {
        body = m_api.judge(response);
    } catch (const LocationServiceError&) {
        refused = std::current_exception();
    }
    // A refused answer deletes the record before rethrowing, so a later check cannot start from a
    // status the service no longer grants.
    if (refused) {
        co_await m_record.remove();
        std::rethrow_exception(refused);
    }
    const LocationStatus status = LocationStatus::fromAnswer(body);
    // With a session id of 42, an answer lacking the organization object parses to id 0 and is
    // refused with 403, deleting the record.
    if (m_sessionOrganizationId && *m_sessionOrganizationId != status.organizationId) {
        co_await m_record.remove();
        throw LocationServiceError(mismatchMessage, 403);
    }
    try {
        // A sign-out or a new sign-in while the request ran has deleted the record: an answer for the ended
        // session must not write its token back.
        const std::optional<QString> current = co_await m_tokenSource();
        if (current && *current == token) {
            co_await m_record.save(status, token);
            // A sign-out that deleted the record between the check and the save would otherwise leave it behind;
            // at worst this also drops a newer session's record, which its gate then asks the service for again.
            const std::optional<QString> after = co_await m_tokenSource();
            if (!after || *after != token) {
                co_await m_record.remove();
            }
        }
    } catch (const std::exception& error) {
        // Saving is best effort: a failure is logged and the fresh status is still returned.
        qDebug() << "saving the verified location failed:" << error.what();
    }
    co_return status;
}

QCoro::Task<std::optional<LocationStatus>> LocationService::refresh()
{
    const std::shared_ptr<LocationService> keep = weak_from_this().lock();
    ServerCircuitBreaker& circuit = *m_circuit;
    // A false ProbeId means another request holds the probe.
    ServerCircuitBreaker::ProbeId probe = circuit.tryBeginProbe();
    if (!probe) {
        // Another request is testing the service: its verdict decides whether asking now makes sense.
        co_await circuit.probeEnded();
        // Gives up if a new probe has started, the breaker opened, or the second claim fails; the
        // assignment inside the condition stores a successful claim.
        if (circuit.hasProbe() || circuit.isOpen() || !(probe = circuit.tryBeginProbe())) {
            co_return std::nullopt;
        }
    }
    QString token;
    try {
        token = co_await requireToken();
    } catch (...) {
        // Nothing was sent: the probe is handed back without a verdict on the service.
        circuit.releaseProbe(probe);
        throw;
    }
    try {
        co_return co_await fetchStatus(token);
    } catch (const LocationServiceError& error) {
        // The answer already ended the probe (or the failure did); only an HTTP error reaches the gate.
        if (error.status() == 0) {
            co_return std::nullopt;
        }
        throw;
    } catch (const std::exception& error) {
        qDebug() << "refreshing the verified location failed:" << error.what();
        // Any other exception also ends the probe, as a failure.
        circuit.recordFailure();
        co_return std::nullopt;
    }
}

QCoro::Task<LocationStatus> LocationService::submit(PositionFix reading)
{
    const std::shared_ptr<LocationService> keep = weak_from_this().lock();
    // Checked before the token is read, so an invalid reading sends nothing and leaves the breaker
    // untouched.
    if (!isSendable(reading)) {
        throw LocationServiceError(invalidReadingMessage, 0);
    }
    const QString token = co_await requireToken();
    const HttpHeaders headers{{"Accept", "application/json"},
                              {"Authorization", "Bearer " + token.toUtf8()},
                              {"Content-Type", "application/json"}};
    std::optional<HttpResponse> response;
    try {
        response = co_await m_api.send("POST", m_api.buildUrl(statusPath), headers, submitBody(reading), writeTimeout);
    } catch (const TransportError&) {
    } catch (const TimeoutError&) {
    }
    // Only transport and timeout errors are caught above; other exceptions from send leave submit
    // before any breaker verdict.
    if (!response) {
        m_circuit->recordFailure();
        throw LocationServiceError(submitFailedMessage, 0);
    }
    m_circuit->recordSuccess();
    co_return co_await handleAnswer(std::move(*response), token);
}

bool LocationService::isSendable(const PositionFix& reading)
{
    using namespace std::chrono;
    // NaN, a latitude of 91 or a longitude of -180.5 each reject the reading.
    const bool onTheGlobe = std::isfinite(reading.latitude) && std::isfinite(reading.longitude) &&
                            std::abs(reading.latitude) <= 90.0 && std::abs(reading.longitude) <= 180.0;
    // The range is half-open: a time on the last day of 2099 passes, while midnight at the start
    // of 2100 fails. An accuracy of exactly 0 also fails.
    const UtcTime earliest = sys_days(year(2000) / January / 1);
    const UtcTime latest = sys_days(year(2100) / January / 1);
    return onTheGlobe && std::isfinite(reading.accuracyMeters) && reading.accuracyMeters > 0 &&
           reading.time >= earliest && reading.time < latest;
}

ordered_json LocationService::submitBody(const PositionFix& reading)
{
    ordered_json body = ordered_json::object();
    body["organization_type"] = organizationType.toStdString();
    body["latitude"] = reading.latitude;
    body["longitude"] = reading.longitude;
    body["accuracy_meters"] = reading.accuracyMeters;
    // The accuracy status and the source are fixed values; is_mocked carries whether the reading
    // was simulated.
    body["location_accuracy_status"] = "precise";
    body["source"] = "gps";
    body["captured_at"] = formatIsoUtc(reading.time).toStdString();
    body["is_mocked"] = reading.simulated;
    return body;
}

LocationPermissionState LocationService::permissionStateOf(LocationPermission permission, bool approximateOnly)
{
    // The three refusing cases return here; only the two granted ones fall through to the
    // precision check.
    switch (permission) {
    case LocationPermission::deniedForever:
        return {false, QStringLiteral("صلاحية الموقع متوقفة"),
                QStringLiteral("يجب فتح إعدادات التطبيق ومنح صلاحية الموقع الدقيق قبل استخدام النظام."), true};
    case LocationPermission::denied:
    case LocationPermission::unableToDetermine:
        // A platform that cannot tell has not granted anything.
        return {false, QStringLiteral("صلاحية الموقع مطلوبة"),
                QStringLiteral("يجب منح صلاحية الموقع أثناء الاستخدام. لا يمكن متابعة العمل دونها."), false};
    case LocationPermission::whileInUse:
    case LocationPermission::always:
        break;
    }
    // needsSettings is true because only the app's settings page can turn precise location back
    // on.
    if (approximateOnly) {
        return {false, QStringLiteral("الموقع الدقيق مطلوب"),
                QStringLiteral("الموقع التقريبي غير مقبول. فعّل خيار الموقع الدقيق من إعدادات التطبيق."), true};
    }
    return {true, {}, {}, false};
}

QCoro::Task<LocationPermissionState> LocationService::checkPermission(bool requestIfDenied)
{
    const std::shared_ptr<LocationService> keep = weak_from_this().lock();
    // A local copy keeps the geolocation alive across the awaits below.
    const std::shared_ptr<Geolocation> geolocation = m_geolocation;
    if (!geolocation) {
        // Without geolocation, the result is the plain "permission required" state, not the
        // settings one.
        co_return permissionStateOf(LocationPermission::unableToDetermine, false);
    }
    LocationPermission permission = co_await geolocation->checkPermission();
    // deniedForever is never asked again; it goes straight to the settings message.
    if (requestIfDenied && (permission == LocationPermission::denied ||
                            permission == LocationPermission::unableToDetermine)) {
        permission = co_await geolocation->requestPermission();
    }
    bool approximateOnly = false;
    // Precision is asked only once permission is granted; otherwise approximateOnly stays false.
    if (permission == LocationPermission::whileInUse || permission == LocationPermission::always) {
        approximateOnly = co_await geolocation->isApproximateOnly();
    }
    co_return permissionStateOf(permission, approximateOnly);
}

} // namespace talvo
