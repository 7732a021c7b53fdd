#pragma once

#include "platform/Subscription.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

namespace talvo {

class PlatformService;
class PushMessaging;

// Tells the service which push address belongs to this installation, now and whenever it changes.
class PushRegistration : public QObject
{
    Q_OBJECT

public:
    static constexpr int minimumTokenLength = 30;

    PushRegistration(PushMessaging* push, QObject* parent = nullptr);

    // Runs without being awaited by anyone; every failure ends it silently. Each call adds a subscription
    // to token changes that lasts as long as this object.
    QCoro::Task<void> start(PlatformService* service);
    static bool isSendable(const std::optional<QString>& token);

signals:
    // A changed token's registration has ended, sent or failed.
    void backgroundSendSettled();

private:
    QCoro::Task<void> registerToken(QPointer<PlatformService> service, QString token);
    // A token change is registered without anyone waiting for it.
    QCoro::Task<void> sendInBackground(QPointer<PlatformService> service, QString token);

    PushMessaging* m_push;
    std::vector<Subscription> m_subscriptions;
};

} // namespace talvo
