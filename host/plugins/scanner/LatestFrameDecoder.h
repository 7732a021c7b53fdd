#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QVideoFrame>

#include <memory>
#include <variant>

class QThread;

namespace talvo {

// Decodes camera frames on a thread of its own. While one frame is being decoded, a newer one replaces the
// frame that waits instead of queueing behind it, so the decoder always works on the latest picture and the
// UI thread never waits for it: not for a frame's conversion, which happens on the decoder's thread, and not when
// the decoder goes away in the middle of a decode, whose thread then finishes on its own and drops the result.
class LatestFrameDecoder : public QObject
{
    Q_OBJECT

public:
    explicit LatestFrameDecoder(QObject* parent = nullptr);
    ~LatestFrameDecoder() override;

    // Cheap on the calling thread: the frame is only kept; conversion and decoding happen on the decoder's thread.
    void submit(const QVideoFrame& frame);
    void submit(const QImage& image);

    // Waits for the threads of decoders already gone that are still finishing a decode. Runs as the application
    // ends, so no decode is still running while the process takes down what it uses.
    static void finishAll();
    // Threads of decoders already gone that have not finished yet.
    static int unfinishedCount();

    int decodedCount() const;
    // Frames replaced by a newer one before their turn came.
    int droppedCount() const;

signals:
    // One detection event per decoded frame, in the thread of this object; possibly no texts.
    void decoded(const QStringList& rawTexts);

private:
    using Frame = std::variant<std::monostate, QImage, QVideoFrame>;
    struct Shared;

    void store(Frame frame);
    // Runs on the decoder's thread until no frame waits.
    static void work(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
    QThread* m_thread;
    QObject* m_worker;
};

} // namespace talvo
