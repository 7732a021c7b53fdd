#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace talvo::test {

// A paint device that keeps the texts painted on it and draws nothing else. A line that mixes scripts or
// directions arrives as several runs, so a text is looked for word by word.
class TextRecorder : public QPaintDevice
{
public:
    TextRecorder(QSize size) : m_size(size), m_engine(std::make_unique<Engine>(m_texts)) {}

    QPaintEngine* paintEngine() const override { return m_engine.get(); }

    // The painted runs, joined with spaces.
    QString joined() const { return m_texts.join(QLatin1Char(' ')); }

    // Whether every word of text was painted, and nothing was cut short with an ellipsis.
    bool showsWhole(const QString& text) const
    {
        // Marks that only steer the direction of a run are no part of any word.
        static const QRegularExpression marks(
            QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
        const QString painted = joined().remove(marks);
        if (painted.contains(QChar(0x2026))) {
            return false;
        }
        static const QRegularExpression separators(QStringLiteral("[\\s•:\\-]+"));
        for (const QString& word : QString(text).remove(marks).split(separators, Qt::SkipEmptyParts)) {
            if (!painted.contains(word)) {
                return false;
            }
        }
        return true;
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 1 << 24;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(QStringList& texts) : QPaintEngine(AllFeatures), m_texts(texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { m_texts.append(item.text()); }
        Type type() const override { return User; }

    private:
        QStringList& m_texts;
    };

    QSize m_size;
    QStringList m_texts;
    std::unique_ptr<Engine> m_engine;
};

// What a widget shows of text when painted now.
inline std::unique_ptr<TextRecorder> paintedTexts(QWidget* widget)
{
    auto recorder = std::make_unique<TextRecorder>(widget->size());
    widget->render(recorder.get());
    return recorder;
}

} // namespace talvo::test
