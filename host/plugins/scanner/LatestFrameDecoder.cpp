#include "LatestFrameDecoder.h"

#include "ZxingDecoder.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QThread>

#include <utility>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace talvo {

// What the decoder and its thread share. The thread holds it as long as it runs, so it outlives a decoder that went
// away in the middle of a decode.
struct LatestFrameDecoder::Shared
{
    QMutex mutex;
    Frame waiting;
    bool working = false;
    // None once the decoder is gone: results are then dropped.
    LatestFrameDecoder* owner = nullptr;
    int decoded = 0;
    int dropped = 0;
};

namespace {

// The threads of decoders that went away, until each has finished.
QMutex unfinishedMutex;
QList<QThread*> unfinishedThreads;
bool exitWaitAdded = false;

} // namespace

LatestFrameDecoder::LatestFrameDecoder(QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_thread(new QThread), m_worker(new QObject)
{
    m_shared->owner = this;
    m_thread->setObjectName(QStringLiteral("barcode-decoder"));
    m_worker->moveToThread(m_thread);
    // Before the thread is deleted: the exit routine never waits on a thread that is gone.
    QObject::connect(m_thread, &QThread::finished, [thread = m_thread] {
        QMutexLocker lock(&unfinishedMutex);
        unfinishedThreads.removeOne(thread);
    });
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    // The picture on screen matters more than how soon the next frame is read. Linux ignores thread priorities
    // under its normal policy, but weighs each thread by its own nice value.
    m_thread->start(QThread::LowPriority);
#if defined(Q_OS_LINUX)
    QMetaObject::invokeMethod(
        m_worker, [] { setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10); }, Qt::QueuedConnection);
#endif
}

LatestFrameDecoder::~LatestFrameDecoder()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->owner = nullptr;
        m_shared->waiting = std::monostate{};
    }
    // A decode in progress finishes on its own thread; its result goes nowhere.
    {
        QMutexLocker lock(&unfinishedMutex);
        if (!std::exchange(exitWaitAdded, true)) {
            qAddPostRoutine(&LatestFrameDecoder::finishAll);
        }
        if (!m_thread->isFinished()) {
            unfinishedThreads.append(m_thread);
        }
    }
    m_thread->quit();
}

void LatestFrameDecoder::finishAll()
{
    for (;;) {
        QThread* thread = nullptr;
        {
            QMutexLocker lock(&unfinishedMutex);
            if (unfinishedThreads.isEmpty()) {
                return;
            }
            thread = unfinishedThreads.first();
        }
        // Still alive here: it is deleted on this thread, and only after it left the list.
        thread->wait();
        QMutexLocker lock(&unfinishedMutex);
        unfinishedThreads.removeOne(thread);
    }
}

int LatestFrameDecoder::unfinishedCount()
{
    QMutexLocker lock(&unfinishedMutex);
    return int(unfinishedThreads.size());
}

void LatestFrameDecoder::submit(const QVideoFrame& frame)
{
    store(frame);
}

void LatestFrameDecoder::submit(const QImage& image)
{
    store(image);
}

void LatestFrameDecoder::store(Frame frame)
{
    QMutexLocker lock(&m_shared->mutex);
    if (!std::holds_alternative<std::monostate>(m_shared->waiting)) {
        ++m_shared->dropped;
    }
    m_shared->waiting = std::move(frame);
    if (!m_shared->working) {
        m_shared->working = true;
        QMetaObject::invokeMethod(
            m_worker, [shared = m_shared] { work(shared); }, Qt::QueuedConnection);
    }
}

void LatestFrameDecoder::work(const std::shared_ptr<Shared>& shared)
{
    for (;;) {
        Frame frame;
        {
            QMutexLocker lock(&shared->mutex);
            if (!shared->owner || std::holds_alternative<std::monostate>(shared->waiting)) {
                shared->working = false;
                return;
            }
            frame = std::exchange(shared->waiting, std::monostate{});
        }
        QImage image;
        if (const auto* picture = std::get_if<QImage>(&frame)) {
            image = *picture;
        } else if (auto* video = std::get_if<QVideoFrame>(&frame)) {
            image = video->toImage();
        }
        frame = std::monostate{};
        const QStringList texts = ZxingDecoder::decode(image);
        // Under the lock: the decoder cannot go away between the check and the posting of its result.
        QMutexLocker lock(&shared->mutex);
        LatestFrameDecoder* owner = shared->owner;
        if (!owner) {
            shared->working = false;
            return;
        }
        ++shared->decoded;
        QMetaObject::invokeMethod(
            owner, [owner, texts] { emit owner->decoded(texts); }, Qt::QueuedConnection);
    }
}

int LatestFrameDecoder::decodedCount() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->decoded;
}

int LatestFrameDecoder::droppedCount() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->dropped;
}

} // namespace talvo
