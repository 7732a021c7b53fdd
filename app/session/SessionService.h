#pragma once

#include "core/NetworkHttpClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "session/SessionStore.h"
#include "session/UserSession.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace talvo {

class SecureStore;

enum class SessionRevalidationState { authenticated, transientFailure, rejected, skipped };

struct RevalidationOutcome
{
    SessionRevalidationState state = SessionRevalidationState::skipped;
    std::optional<UserSession> session; // only when authenticated
};

// Signs in, restores the stored session at start-up, revalidates a snapshot session and signs out.
// Reads every answer's status itself and reports to the circuit whether the service answered.
class SessionService : public QObject
{
    Q_OBJECT

public:
    static inline const QString deviceName = QStringLiteral("talvo-pharma-warehouse");
    static inline const QString unexpectedMessage = QStringLiteral("حدث خطأ غير متوقع.");
    static inline const QString unreachableMessage =
        QStringLiteral("تعذر الاتصال بالخادم. تحقق من الشبكة وأعد المحاولة.");
    static inline const QString noSessionMessage = QStringLiteral("لم يُرجع الخادم جلسة دخول صالحة.");
    static constexpr std::chrono::milliseconds signInTimeout{15000};
    static constexpr std::chrono::milliseconds revalidationTimeout{8000};
    static constexpr std::chrono::milliseconds signOutTimeout{4000};

    SessionService(QString baseUrl, std::shared_ptr<SessionStore> store, ServerCircuitBreaker* circuit = nullptr,
                   QObject* parent = nullptr);

    SessionStore& store() { return *m_store; }
    std::shared_ptr<SessionStore> sharedStore() const { return m_store; }
    const QString& baseUrl() const { return m_baseUrl; }

    // The new session, or ApiException with a sentence for the user.
    QCoro::Task<UserSession> signIn(QString password, QString phone);
    QCoro::Task<std::optional<UserSession>> restoreAtStart();
    bool acceptedFromSnapshot() const { return m_acceptedFromSnapshot; }
    QCoro::Task<RevalidationOutcome> revalidateInBackground();
    // Completes once the stored session is cleared, whether or not the service was told.
    QCoro::Task<void> signOut();

private:
    QCoro::Task<HttpResponse> exchange(QByteArray method, QString path, HttpHeaders headers, QByteArray body,
                                       std::chrono::milliseconds timeout);
    // GET /auth/me with the token, the circuit told whether the service answered; nothing when it did not.
    QCoro::Task<std::optional<HttpResponse>> askWhoAmI(QString token);
    // Callers of the session checks and of sign-out ignore a failure to clear.
    QCoro::Task<void> clearQuietly(QString token);
    // The /auth/me answer made into the session of the token, with its fingerprint check and new snapshot.
    QCoro::Task<UserSession> adoptMeAnswer(nlohmann::ordered_json answer, QString token);
    static HttpHeaders bearerHeaders(const QString& token);

    QString m_baseUrl;
    std::shared_ptr<SessionStore> m_store;
    ServerCircuitBreaker* m_circuit;
    NetworkHttpClient m_http;
    bool m_acceptedFromSnapshot = false;
};

} // namespace talvo
