/*
 * Sends this installation's push token to the service. start initialises the push layer, asks for
 * permission, reads the current token and posts it if it is long enough, then subscribes to token
 * refreshes; sendInBackground posts each refresh. Because either object may be gone when an await
 * resumes, the QPointer guards are checked after each step.
 */
#include "PushRegistration.h"

#include "platform/PushMessaging.h"
#include "service/PlatformService.h"

#include <QDebug>

namespace talvo {

PushRegistration::PushRegistration(PushMessaging* push, QObject* parent)
    : QObject(parent)
    , m_push(push)
{
}

bool PushRegistration::isSendable(const std::optional<QString>& token)
{
    return token && token->size() >= minimumTokenLength;
}

QCoro::Task<void> PushRegistration::registerToken(QPointer<PlatformService> service, QString token)
{
    if (!service) {
        co_return;
    }
    // ordered_json keeps the keys in insertion order in the posted body. The platform and app_key
    // values are fixed.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["token"] = token.toStdString();
    body["platform"] = "android";
    body["app_key"] = "warehouse";
    co_await service->api().post(QStringLiteral("/notifications/devices"), body);
}

QCoro::Task<void> PushRegistration::sendInBackground(QPointer<PlatformService> service, QString token)
{
    QPointer<PushRegistration> self(this);
    // Only std::exception is caught. backgroundSendSettled is emitted whether the post succeeded
    // or failed, as long as this object still exists.
    try {
        co_await registerToken(service, token);
    } catch (const std::exception& error) {
        qDebug() << "push token registration failed:" << error.what();
    }
    if (self) {
        emit backgroundSendSettled();
    }
}

QCoro::Task<void> PushRegistration::start(PlatformService* platformService)
{
    QPointer<PlatformService> service(platformService);
    QPointer<PushRegistration> self(this);
    try {
        if (!m_push) {
            co_return;
        }
        co_await m_push->initialize();
        if (!self) {
            co_return;
        }
        co_await m_push->requestPermission(); // registration goes on whatever the answer
        if (!self) {
            co_return;
        }
        const std::optional<QString> token = co_await m_push->currentToken();
        if (!self) {
            co_return;
        }
        if (isSendable(token)) {
            co_await registerToken(service, *token);
            if (!self) {
                co_return;
            }
        }
        // The lambda holds QPointers rather than this, so a refresh arriving after either object
        // is gone sends nothing. The Subscription is kept in m_subscriptions.
        m_subscriptions.push_back(m_push->onTokenRefresh([self, service](const QString& fresh) {
            if (!self || !isSendable(fresh)) {
                return;
            }
            self->sendInBackground(service, fresh);
        }));
    } catch (const std::exception& error) {
        qDebug() << "push registration ended:" << error.what();
    }
}

} // namespace talvo
