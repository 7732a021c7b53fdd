#include "KeychainSecureStore.h"

#include "core/SignalWait.h"
#include "platform/SecureStoreError.h"

#include <QMetaObject>
#include <qt6keychain/keychain.h>

#include <memory>

namespace talvo {

namespace {

// The awaiting coroutine resumes inside the job's finished signal, so the job may only be deleted later.
struct DeleteLater
{
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename JobType> std::unique_ptr<JobType, DeleteLater> prepare(const QString& key)
{
    std::unique_ptr<JobType, DeleteLater> job(new JobType(KeychainSecureStore::serviceName));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Started through the event loop so that the finished signal cannot fire before the coroutine listens for it.
QCoro::Task<void> run(QKeychain::Job* job)
{
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await nextSignal(job, &QKeychain::Job::finished);
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = prepare<QKeychain::ReadPasswordJob>(key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        throw SecureStoreError(key, job->errorString());
    }
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    auto job = prepare<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        throw SecureStoreError(key, job->errorString());
    }
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    auto job = prepare<QKeychain::DeletePasswordJob>(key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw SecureStoreError(key, job->errorString());
    }
}

} // namespace talvo
