#include "KeychainSecureStore.h"

#include "platform/SecureStoreError.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <atomic>
#include <optional>
#include <functional>
#include <memory>

namespace talvo {

namespace {

using JobOutcome = KeychainSecureStore::JobOutcome;

// Jobs asked and not yet ended, counted on the thread that asks and on the keychain thread.
std::atomic<int> jobsRunning{0};
QThread* thread = nullptr;

// Lets the jobs still running end (a write just asked is the stored session), then stops the thread, so that no
// keychain code runs while the process takes its libraries down. Runs when the application object is destroyed.
void stopKeychainThread()
{
    const QDeadlineTimer limit(2000);
    while (jobsRunning.load() > 0 && !limit.hasExpired()) {
        QThread::msleep(5);
    }
    thread->quit();
    thread->wait(QDeadlineTimer(std::max<qint64>(limit.remainingTime(), 0) + 500));
}

// The thread every keychain job of the process runs on. The Secret Service answers in several D-Bus round trips
// per job, each continued from the event loop of the thread that started the job: on the UI thread they waited
// while the window was built and painted. QtKeychain queues its jobs on the thread of the first one, so there
// is one such thread per process. Its objects are not destroyed: a job cut off at the limit may still hold them.
QObject* keychainThread()
{
    static QObject* context = [] {
        thread = new QThread;
        thread->setObjectName(QStringLiteral("keychain"));
        auto* object = new QObject;
        object->moveToThread(thread);
        thread->start();
        qAddPostRoutine(stopKeychainThread);
        return object;
    }();
    return context;
}

// Reads in flight by key, for every store of the process: a write through one store must keep a later read
// through another from joining a read that started before it.
struct ReadInFlight
{
    quint64 number = 0;
    QFuture<JobOutcome> outcome;
    // A read asked ahead (readAhead) is kept, even once answered, for the first read of the key until this time.
    std::optional<QDeadlineTimer> keptUntil;
};

QHash<QString, ReadInFlight>& readsInFlight()
{
    static QHash<QString, ReadInFlight> reads;
    return reads;
}

quint64 readsStarted = 0;

// The outcome of a job, or a failure when the job ended without one (its promise was dropped unanswered).
JobOutcome outcomeOf(const QFuture<JobOutcome>& future, const QString& key)
{
    if (future.resultCount() == 0) {
        throw SecureStoreError(key, QStringLiteral("the keychain job ended without an answer"));
    }
    return future.result();
}

// Starts a job of the given type on the keychain thread; the outcome is delivered to whoever awaits the future.
template <typename JobType>
QFuture<JobOutcome> startJob(const QString& key, std::function<void(JobType&)> prepare = {})
{
    // Counts as running until the job and its promise are gone, answered or dropped unanswered.
    struct RunningPromise : QPromise<JobOutcome>
    {
        RunningPromise() { jobsRunning.fetch_add(1); }
        ~RunningPromise() { jobsRunning.fetch_sub(1); }
    };
    auto promise = std::make_shared<RunningPromise>();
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

// Whether a job ended with an answer a reader may take: a value, or the news that there is none.
bool answered(const QFuture<JobOutcome>& future)
{
    if (future.resultCount() == 0) {
        return false;
    }
    const int error = future.result().error;
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

// Uses nothing of the store after its waits: a read may outlive the store it was asked through.
QCoro::Task<std::optional<QString>> readKey(QString key)
{
    ReadInFlight flight;
    auto joined = readsInFlight().constFind(key);
    if (joined != readsInFlight().constEnd() && joined->keptUntil && joined->keptUntil->hasExpired() &&
        joined->outcome.isFinished()) {
        readsInFlight().erase(joined);
        joined = readsInFlight().constEnd();
    }
    if (joined != readsInFlight().constEnd()) {
        flight = *joined;
    } else {
        flight = ReadInFlight{++readsStarted, startJob<QKeychain::ReadPasswordJob>(key), std::nullopt};
        readsInFlight().insert(key, flight);
    }
    // Waits without taking the result, which a future cancelled without one would not have.
    const QFuture<void> ended(flight.outcome);
    co_await ended;
    // Only a read still in flight, or one asked ahead and not yet taken, is joined: once answered and taken, the next
    // read asks the keychain again.
    if (const auto current = readsInFlight().constFind(key);
        current != readsInFlight().constEnd() && current->number == flight.number) {
        readsInFlight().erase(current);
    }
    if (flight.keptUntil && !answered(flight.outcome)) {
        // A failure of a read asked ahead (the keyring still locked or not yet running while the program started)
        // is not handed on: the reader asks the keychain itself, and gets what it says now.
        co_return co_await readKey(key);
    }
    const JobOutcome outcome = outcomeOf(flight.outcome, key);
    if (outcome.error == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (outcome.error != QKeychain::NoError) {
        throw SecureStoreError(key, outcome.errorString);
    }
    co_return outcome.text;
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    return readKey(std::move(key));
}

void KeychainSecureStore::readAhead(const QStringList& keys, std::chrono::milliseconds keptFor)
{
    for (const QString& key : keys) {
        if (readsInFlight().contains(key)) {
            continue;
        }
        const quint64 number = ++readsStarted;
        readsInFlight().insert(
            key, ReadInFlight{number, startJob<QKeychain::ReadPasswordJob>(key), QDeadlineTimer(keptFor)});
        // An answer nobody took in time is dropped with the secret it holds, not kept for the rest of the run.
        if (auto* application = QCoreApplication::instance()) {
            QTimer::singleShot(keptFor, application, [key, number] {
                if (const auto kept = readsInFlight().constFind(key);
                    kept != readsInFlight().constEnd() && kept->number == number) {
                    readsInFlight().erase(kept);
                }
            });
        }
    }
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    // A read asked after this write must see its value: it no longer joins a read that started before.
    readsInFlight().remove(key);
    const QFuture<JobOutcome> written =
        startJob<QKeychain::WritePasswordJob>(key, [value](QKeychain::WritePasswordJob& job) { job.setTextData(value); });
    const QFuture<void> ended(written);
    co_await ended;
    const JobOutcome outcome = outcomeOf(written, key);
    if (outcome.error != QKeychain::NoError) {
        throw SecureStoreError(key, outcome.errorString);
    }
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    readsInFlight().remove(key);
    const QFuture<JobOutcome> removed = startJob<QKeychain::DeletePasswordJob>(key);
    const QFuture<void> ended(removed);
    co_await ended;
    const JobOutcome outcome = outcomeOf(removed, key);
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) {
        throw SecureStoreError(key, outcome.errorString);
    }
}

} // namespace talvo
