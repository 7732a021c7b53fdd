#include "LatestFrameDecoder.h"

#include "ZxingDecoder.h"

#include <QMetaObject>

#include <utility>

namespace talvo {

LatestFrameDecoder::LatestFrameDecoder(QObject* parent) : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("barcode-decoder"));
    m_worker.moveToThread(&m_thread);
    m_thread.start();
}

LatestFrameDecoder::~LatestFrameDecoder()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_waiting = std::monostate{};
    }
    m_thread.quit();
    m_thread.wait();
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
    QMutexLocker lock(&m_mutex);
    if (m_stopping) {
        return;
    }
    if (!std::holds_alternative<std::monostate>(m_waiting)) {
        ++m_dropped;
    }
    m_waiting = std::move(frame);
    if (!m_working) {
        m_working = true;
        QMetaObject::invokeMethod(&m_worker, [this] { work(); }, Qt::QueuedConnection);
    }
}

void LatestFrameDecoder::work()
{
    // Runs on the decoder's thread until no frame waits.
    for (;;) {
        Frame frame;
        {
            QMutexLocker lock(&m_mutex);
            if (m_stopping || std::holds_alternative<std::monostate>(m_waiting)) {
                m_working = false;
                return;
            }
            frame = std::exchange(m_waiting, std::monostate{});
        }
        QImage image;
        if (const auto* picture = std::get_if<QImage>(&frame)) {
            image = *picture;
        } else if (auto* video = std::get_if<QVideoFrame>(&frame)) {
            image = video->toImage();
        }
        frame = std::monostate{};
        const QStringList texts = ZxingDecoder::decode(image);
        {
            QMutexLocker lock(&m_mutex);
            if (m_stopping) {
                m_working = false;
                return;
            }
            ++m_decoded;
        }
        QMetaObject::invokeMethod(this, [this, texts] { emit decoded(texts); }, Qt::QueuedConnection);
    }
}

int LatestFrameDecoder::decodedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_decoded;
}

int LatestFrameDecoder::droppedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_dropped;
}

} // namespace talvo
