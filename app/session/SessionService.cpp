/*
 * Talks to the service's auth endpoints through its own HTTP client and keeps the stored session
 * in step with the answers. Every request reports to the circuit breaker: any response counts as
 * success, and a thrown error counts as failure. restoreAtStart and revalidateInBackground consult
 * the circuit before asking the service at all. Writes that replace or refresh the stored token
 * and snapshot run under SessionWriteLock, so a sign-in and a sign-out cannot interleave them.
 * Sign-out and the session checks clear the store quietly, while signIn turns an unreachable
 * service into an ApiException.
 */
#include "SessionService.h"

#include "core/TransportErrors.h"
#include "service/ApiClient.h"
#include "service/ApiException.h"
#include "session/SessionWriteLock.h"

#include <QDebug>

namespace talvo {

using nlohmann::ordered_json;

namespace {
// Built outside the coroutines: GCC 12 cannot keep string-literal temporaries in a coroutine frame.
HttpHeaders signInHeaders()
{
    return {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
}

const QByteArray getMethod = QByteArrayLiteral("GET");
const QByteArray postMethod = QByteArrayLiteral("POST");

bool isTransientStatus(int status)
{
    // 401 and 404 are not transient, so a background check ends them as rejected; 408, 429 and 503
    // only postpone it.
    return status == 408 || status == 429 || status >= 500;
}
} // namespace

// A null circuit falls back to the shared instance, so m_circuit is never null.
SessionService::SessionService(QString baseUrl, std::shared_ptr<SessionStore> store, ServerCircuitBreaker* circuit,
                               QObject* parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_store(std::move(store)),
      m_circuit(circuit ? circuit : &ServerCircuitBreaker::instance())
{
}

HttpHeaders SessionService::bearerHeaders(const QString& token)
{
    // The token is sent as UTF-8 after "Bearer "; used for both /auth/me and /auth/logout.
    return {{"Accept", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
}

QCoro::Task<HttpResponse> SessionService::exchange(QByteArray method, QString path, HttpHeaders headers,
                                                   QByteArray body, std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.method = method;
    // path is joined to the base URL as plain text, with no slash added between them.
    request.url = QUrl(m_baseUrl + path);
    request.headers = std::move(headers);
    request.body = std::move(body);
    request.timeout = timeout;
    co_return co_await m_http.send(request);
}

QCoro::Task<UserSession> SessionService::signIn(QString password, QString phone)
{
    ordered_json body = ordered_json::object();
    // Only the phone is trimmed; the password is sent exactly as typed.
    body["phone"] = phone.trimmed().toStdString();
    body["password"] = password.toStdString();
    body["device_name"] = deviceName.toStdString();

    HttpResponse response;
    try {
        response = co_await exchange(postMethod, QStringLiteral("/auth/login"), signInHeaders(),
                                     ApiClient::encodeBody(body), signInTimeout);
    } catch (const TransportError&) {
        m_circuit->recordFailure();
        throw ApiException(unreachableMessage);
    } catch (const TimeoutError&) {
        m_circuit->recordFailure();
        throw ApiException(unreachableMessage);
    }
    // Any answer, even a refusal, tells the circuit that the service is reachable.
    m_circuit->recordSuccess();

    const ordered_json answer = ApiClient::decodeBody(response);
    if (response.statusCode != 200) {
        // The message errorMessageOf finds in the answer is used, with the generic sentence as its
        // fallback.
        throw ApiException(ApiClient::errorMessageOf(answer, unexpectedMessage));
    }
    const UserSession session = UserSession::parse(answer);
    // A 200 answer with a blank token is refused before anything is written to the store.
    if (session.token.trimmed().isEmpty()) {
        throw ApiException(noSessionMessage);
    }

    // A sign-out finishing now must not delete what this sign-in is about to write.
    const SessionWriteLock::Guard writing = co_await SessionWriteLock::acquire();
    // A session left from before (start-up could not reach the service) gives way to the new one.
    try {
        const std::optional<QString> previous = co_await m_store->readToken();
        // Only a different, non-empty earlier token has its cache scope purged; signing in again
        // with the same token keeps it.
        if (previous && !previous->isEmpty() && *previous != session.token) {
            co_await m_store->purgeCacheScope(*previous);
        }
    } catch (const std::exception& error) {
        qDebug() << "purging the previous session's cache failed:" << error.what();
    }
    try {
        co_await m_store->deleteVerifiedLocation();
    } catch (const std::exception& error) {
        qDebug() << "deleting the verified location failed:" << error.what();
    }
    // Failures of the cleanup above are only logged, but these three writes are not caught, so
    // their failure fails the sign-in.
    co_await m_store->writeToken(session.token);
    co_await m_store->checkAccessContext(session.token, session);
    co_await m_store->saveSnapshot(answer, session.token);
    co_return session;
}

QCoro::Task<UserSession> SessionService::adoptMeAnswer(ordered_json answer, QString token)
{
    // The snapshot is saved as received; only the copy that is parsed into a session gets the
    // token added.
    ordered_json withToken = answer;
    withToken["token"] = token.toStdString();
    const UserSession session = UserSession::parse(withToken);
    // A sign-out (or another sign-in) that finished while /auth/me was in flight owns the store now: writing
    // this answer back would leave a signed-out user's snapshot behind. The lock keeps one from starting
    // between this check and the writes.
    const SessionWriteLock::Guard writing = co_await SessionWriteLock::acquire();
    try {
        // A missing token counts as a mismatch, so nothing is written after a sign-out; if the
        // read itself fails, it is logged and the writes go ahead.
        if ((co_await m_store->readToken()).value_or(QString()) != token) {
            co_return session;
        }
    } catch (const std::exception& error) {
        qDebug() << "reading the token before saving the snapshot failed:" << error.what();
    }
    try {
        co_await m_store->checkAccessContext(token, session);
    } catch (const std::exception& error) {
        qDebug() << "access context check failed:" << error.what();
    }
    try {
        co_await m_store->saveSnapshot(answer, token);
    } catch (const std::exception& error) {
        qDebug() << "saving the session snapshot failed:" << error.what();
    }
    co_return session;
}

QCoro::Task<std::optional<UserSession>> SessionService::restoreAtStart()
{
    // Reset first, so a false value is never left over from an earlier call.
    m_acceptedFromSnapshot = false;
    const std::optional<QString> token = co_await m_store->readToken();
    if (!token || token->isEmpty()) {
        co_return std::nullopt;
    }
    // A stored snapshot for this token is taken as it is, with no request to the service.
    if (std::optional<UserSession> snapshot = co_await m_store->readSnapshotSession(*token)) {
        m_acceptedFromSnapshot = true;
        co_return snapshot;
    }

    // While the circuit is blocked, or half-open with a probe that cannot begin, start-up gives up
    // without a session and leaves the token stored.
    if (m_circuit->isBlocked()) {
        co_return std::nullopt;
    }
    if (m_circuit->isHalfOpen() && !m_circuit->tryBeginProbe()) {
        co_return std::nullopt;
    }
    const std::optional<HttpResponse> response = co_await askWhoAmI(*token);
    if (!response) {
        co_return std::nullopt;
    }
    if (response->statusCode == 200) {
        co_return co_await adoptMeAnswer(ApiClient::decodeBody(*response), *token);
    }
    // Only 401 and 403 clear the stored session; any other status, or no answer, keeps it for a
    // later try.
    if (response->statusCode == 401 || response->statusCode == 403) {
        co_await clearQuietly(*token);
    }
    co_return std::nullopt;
}

QCoro::Task<RevalidationOutcome> SessionService::revalidateInBackground()
{
    const ServerCircuitBreaker::ProbeId probe = m_circuit->tryBeginProbe();
    if (!probe) {
        co_return RevalidationOutcome{SessionRevalidationState::skipped, std::nullopt};
    }
    std::optional<QString> token;
    try {
        token = co_await m_store->readToken();
    } catch (const std::exception&) {
        m_circuit->releaseProbe(probe);
        co_return RevalidationOutcome{SessionRevalidationState::transientFailure, std::nullopt};
    }
    if (!token || token->isEmpty()) {
        m_circuit->releaseProbe(probe);
        co_return RevalidationOutcome{SessionRevalidationState::rejected, std::nullopt};
    }

    const std::optional<HttpResponse> response = co_await askWhoAmI(*token);
    // No answer or a transient status keeps the stored session; every other non-200 status, 404
    // included, clears it.
    if (!response || isTransientStatus(response->statusCode)) {
        co_return RevalidationOutcome{SessionRevalidationState::transientFailure, std::nullopt};
    }
    if (response->statusCode == 200) {
        const UserSession session = co_await adoptMeAnswer(ApiClient::decodeBody(*response), *token);
        co_return RevalidationOutcome{SessionRevalidationState::authenticated, session};
    }
    co_await clearQuietly(*token);
    co_return RevalidationOutcome{SessionRevalidationState::rejected, std::nullopt};
}

QCoro::Task<void> SessionService::signOut()
{
    QString token;
    try {
        token = (co_await m_store->readToken()).value_or(QString());
    } catch (const std::exception& error) {
        qDebug() << "reading the token for sign-out failed:" << error.what();
    }
    // The service is told only when there is a token and the circuit is not blocked; either way
    // the local session is cleared below, even when the token is empty.
    if (!token.isEmpty() && !m_circuit->isBlocked()) {
        try {
            co_await exchange(postMethod, QStringLiteral("/auth/logout"), bearerHeaders(token), {}, signOutTimeout);
            m_circuit->recordSuccess();
        } catch (const std::exception&) {
            m_circuit->recordFailure();
        }
    }
    co_await clearQuietly(token);
}

QCoro::Task<std::optional<HttpResponse>> SessionService::askWhoAmI(QString token)
{
    try {
        const HttpResponse response =
            co_await exchange(getMethod, QStringLiteral("/auth/me"), bearerHeaders(token), {}, revalidationTimeout);
        m_circuit->recordSuccess();
        co_return response;
    } catch (const std::exception&) {
        m_circuit->recordFailure();
    }
    co_return std::nullopt;
}

QCoro::Task<void> SessionService::clearQuietly(QString token)
{
    try {
        co_await m_store->clearStoredSession(token);
    } catch (const std::exception& error) {
        qDebug() << "clearing the stored session failed:" << error.what();
    }
}

} // namespace talvo
