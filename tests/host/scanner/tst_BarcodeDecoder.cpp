#include "LatestFrameDecoder.h"
#include "ZxingDecoder.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

using namespace talvo;

namespace {

// The code drawn by ZXing's own writer, in the middle of a camera-sized grey frame.
QImage frameWith(ZXing::BarcodeFormat format, const std::string& text, QSize frame = {1280, 720})
{
    const bool square = format == ZXing::BarcodeFormat::QRCode;
    ZXing::MultiFormatWriter writer(format);
    writer.setMargin(10);
    if (square) {
        writer.setEncoding(ZXing::CharacterSet::UTF8);
    }
    const ZXing::BitMatrix matrix = writer.encode(text, square ? 300 : 520, square ? 300 : 200);
    QImage code(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y) {
        uchar* line = code.scanLine(y);
        for (int x = 0; x < matrix.width(); ++x) {
            line[x] = matrix.get(x, y) ? 0 : 255;
        }
    }
    QImage image(frame, QImage::Format_RGB32);
    image.fill(QColor(170, 170, 170));
    QPainter painter(&image);
    painter.drawImage((frame.width() - code.width()) / 2, (frame.height() - code.height()) / 2, code);
    return image;
}

} // namespace

// ZXing-cpp's decoding of camera-sized frames, and the decoder thread that always works on the latest frame.
class TestBarcodeDecoder : public QObject
{
    Q_OBJECT

private slots:
    void decodesWhatTheWriterDrew_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("EAN-13") << int(ZXing::BarcodeFormat::EAN13) << QStringLiteral("6281001234562");
        QTest::newRow("Code 128") << int(ZXing::BarcodeFormat::Code128) << QStringLiteral("RF-10001");
        QTest::newRow("QR") << int(ZXing::BarcodeFormat::QRCode) << QStringLiteral("SKU-بنادول-500");
    }

    void decodesWhatTheWriterDrew()
    {
        QFETCH(int, format);
        QFETCH(QString, text);
        const QImage frame = frameWith(ZXing::BarcodeFormat(format), text.toStdString());
        QCOMPARE(ZxingDecoder::decode(frame), QStringList{text});
    }

    void emptyFramesHaveNoCodes()
    {
        QImage blank(1280, 720, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(ZxingDecoder::decode(blank).isEmpty());
        QVERIFY(ZxingDecoder::decode(QImage()).isEmpty());
    }

    void newerFramesReplaceTheWaitingOne()
    {
        LatestFrameDecoder decoder;
        QSignalSpy events(&decoder, &LatestFrameDecoder::decoded);
        QList<QImage> frames;
        for (int i = 0; i < 12; ++i) {
            frames.append(frameWith(ZXing::BarcodeFormat::Code128, "FRAME-" + std::to_string(i)));
        }
        for (const QImage& frame : frames) {
            decoder.submit(frame);
        }
        QTRY_VERIFY(!events.isEmpty() && events.last().first().toStringList() == QStringList{"FRAME-11"});
        // Every frame is either decoded or dropped, and none is decoded twice or after a newer one. Which frame
        // the decoder's thread takes first depends on when it wakes up; the newest always comes last.
        QTRY_COMPARE(decoder.decodedCount() + decoder.droppedCount(), 12);
        QVERIFY(decoder.droppedCount() > 0);
        QTRY_COMPARE(events.size(), decoder.decodedCount());
        QCOMPARE(events.last().first().toStringList(), QStringList{"FRAME-11"});
        int previous = -1;
        for (const QList<QVariant>& event : events) {
            const QStringList texts = event.first().toStringList();
            QCOMPARE(texts.size(), 1);
            const int number = texts.first().section(QLatin1Char('-'), 1).toInt();
            QVERIFY2(number > previous, qPrintable(texts.first()));
            previous = number;
        }
    }

    // A decoder closed in the middle of a decode does not wait for it, but the program waits for it as it ends:
    // no decode is left running while the process takes itself down.
    void decodeLeftRunningIsFinishedAtExit()
    {
        auto* decoder = new LatestFrameDecoder;
        QImage large = frameWith(ZXing::BarcodeFormat::Code128, "LEFT-RUNNING");
        decoder->submit(large.scaled(large.size() * 3));
        delete decoder;
        QVERIFY(LatestFrameDecoder::unfinishedCount() <= 1);
        LatestFrameDecoder::finishAll();
        QCOMPARE(LatestFrameDecoder::unfinishedCount(), 0);
    }
};

QTEST_MAIN(TestBarcodeDecoder)
#include "tst_BarcodeDecoder.moc"
