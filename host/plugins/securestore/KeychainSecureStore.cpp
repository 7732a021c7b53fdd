#include "KeychainSecureStore.h"

#include "platform/SecureStoreError.h"

#include <QCoroFuture>
#include <QPromise>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <functional>
#include <memory>

namespace talvo {

namespace {

using JobOutcome = KeychainSecureStore::JobOutcome;

// The thread every keychain job of the process runs on. The Secret Service answers in several D-Bus round trips
// per job, each continued from the event loop of the thread that started the job: on the UI thread they waited
// while the window was built and painted. QtKeychain queues its jobs on the thread of the first one, so there
// is one such thread per process; it is never destroyed, as the process may end with a job in flight.
QObject* keychainThread()
{
    static QObject* context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("keychain"));
        auto* object = new QObject;
        object->moveToThread(thread);
        thread->start();
        return object;
    }();
    return context;
}

// Starts a job of the given type on the keychain thread; the outcome is delivered to whoever awaits the future.
template <typename JobType>
QFuture<JobOutcome> startJob(const QString& key, std::function<void(JobType&)> prepare = {})
{
    auto promise = std::make_shared<QPromise<JobOutcome>>();
    QFuture<JobOutcome> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        keychainThread(),
        [promise, key, prepare = std::move(prepare)] {
            auto* job = new JobType(KeychainSecureStore::serviceName);
            job->setInsecureFallback(false);
            job->setKey(key);
            if (prepare) {
                prepare(*job);
            }
            // The job deletes itself once finished has been emitted.
            QObject::connect(job, &QKeychain::Job::finished, job, [promise, job] {
                JobOutcome outcome{int(job->error()), job->errorString(), {}};
                if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job)) {
                    outcome.text = read->textData();
                }
                promise->addResult(std::move(outcome));
                promise->finish();
            });
            job->start();
        },
        Qt::QueuedConnection);
    return future;
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    ReadInFlight flight;
    if (const auto joined = m_readsInFlight.constFind(key); joined != m_readsInFlight.constEnd()) {
        flight = *joined;
    } else {
        flight = ReadInFlight{++m_readsStarted, startJob<QKeychain::ReadPasswordJob>(key)};
        m_readsInFlight.insert(key, flight);
    }
    const JobOutcome outcome = co_await flight.outcome;
    // Only a read still in flight is joined: once answered, the next read asks the keychain again.
    if (const auto current = m_readsInFlight.constFind(key);
        current != m_readsInFlight.constEnd() && current->number == flight.number) {
        m_readsInFlight.erase(current);
    }
    if (outcome.error == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (outcome.error != QKeychain::NoError) {
        throw SecureStoreError(key, outcome.errorString);
    }
    co_return outcome.text;
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    // A read asked after this write must see its value: it no longer joins a read that started before.
    m_readsInFlight.remove(key);
    const QFuture<JobOutcome> written =
        startJob<QKeychain::WritePasswordJob>(key, [value](QKeychain::WritePasswordJob& job) { job.setTextData(value); });
    const JobOutcome outcome = co_await written;
    if (outcome.error != QKeychain::NoError) {
        throw SecureStoreError(key, outcome.errorString);
    }
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    m_readsInFlight.remove(key);
    const QFuture<JobOutcome> removed = startJob<QKeychain::DeletePasswordJob>(key);
    const JobOutcome outcome = co_await removed;
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) {
        throw SecureStoreError(key, outcome.errorString);
    }
}

} // namespace talvo
