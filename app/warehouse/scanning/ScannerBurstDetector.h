#pragma once

#include "core/Clock.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace talvo {

// Tells a barcode gun that types like a keyboard from a person typing, by the pace of the keys. USB and
// Bluetooth scanners send a whole code within a few milliseconds per character, then Enter (some Tab); even a
// fast typist leaves 60 ms or more between most keys. A pause longer than the gap starts a new sequence, so a
// stray key before a scan does not spoil it; but a sequence already running at a scanner's pace that stalls is a
// broken scan, and its tail, however long, is no code of its own.
class ScannerBurstDetector
{
public:
    // The longest pause between two keys of one scan, the terminator included.
    static constexpr std::chrono::milliseconds maxKeyGap{50};
    // Shorter runs are taken for typing: the shortest codes in use (EAN-8, short SKUs) are longer.
    static constexpr int minimumLength = 4;
    // A stall longer than this no longer belongs to the scan before it: the next key starts afresh.
    static constexpr std::chrono::milliseconds maxStall{1000};

    explicit ScannerBurstDetector(std::shared_ptr<Clock> clock);

    // A printable character typed now.
    void addCharacter(const QString& text);
    // Enter or Tab typed now: the code when the sequence it ends came at a scanner's pace, else none. Either way
    // the next key starts a new sequence.
    std::optional<QString> finish();
    // A key that never belongs to a code (arrows, Escape, shortcuts) ends the sequence.
    void reset();
    // Whether keys are arriving at a scanner's pace right now.
    bool isBursting() const;

private:
    bool withinGap() const;
    bool withinStall() const;

    std::shared_ptr<Clock> m_clock;
    QString m_sequence;
    std::optional<UtcTime> m_lastKey;
    bool m_broken = false;
};

} // namespace talvo
