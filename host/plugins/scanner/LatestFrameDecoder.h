#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVideoFrame>

#include <variant>

namespace talvo {

// Decodes camera frames on a thread of its own. While one frame is being decoded, a newer one replaces the
// frame that waits instead of queueing behind it, so the decoder always works on the latest picture and the
// UI thread never waits for it.
class LatestFrameDecoder : public QObject
{
    Q_OBJECT

public:
    explicit LatestFrameDecoder(QObject* parent = nullptr);
    // Waits for the frame being decoded, if any; its result is dropped.
    ~LatestFrameDecoder() override;

    // Cheap on the calling thread: the frame is only kept; conversion and decoding happen on the decoder's thread.
    void submit(const QVideoFrame& frame);
    void submit(const QImage& image);

    int decodedCount() const;
    // Frames replaced by a newer one before their turn came.
    int droppedCount() const;

signals:
    // One detection event per decoded frame, in the thread of this object; possibly no texts.
    void decoded(const QStringList& rawTexts);

private:
    using Frame = std::variant<std::monostate, QImage, QVideoFrame>;

    void store(Frame frame);
    void work();

    mutable QMutex m_mutex;
    Frame m_waiting;
    bool m_working = false;
    bool m_stopping = false;
    int m_decoded = 0;
    int m_dropped = 0;
    QThread m_thread;
    QObject m_worker;
};

} // namespace talvo
