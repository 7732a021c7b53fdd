#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace talvo {

// Tells a barcode gun that types like a keyboard from a person typing, by the pace of the keys as the window
// system stamped them (so a busy program that handles them late does not change the verdict). USB and Bluetooth
// scanners send a whole code within a few milliseconds per character, then Enter (some Tab); a person leaves
// 80 ms or more between most keys, and even a fast typist's rolled pairs are rarely closer than 35 ms twice in a
// row. A pause longer than the gap starts a new sequence, so a stray key before a scan does not spoil it; but a
// sequence already running at a scanner's pace that stalls is a broken scan, and its tail is no code of its own.
class ScannerBurstDetector
{
public:
    using Time = std::chrono::milliseconds;

    // The longest pause between two keys of one scan, the terminator included.
    static constexpr Time maxKeyGap{35};
    // Three characters (short warehouse SKUs such as 111) at a scanner's pace are three keys each within maxKeyGap
    // of the one before: no person types a repeated digit that fast. Two would be a typist's rolled pair.
    static constexpr int minimumLength = 3;
    // Some guns send their Enter or Tab as a report of its own, a moment after the code; a whole code at a
    // scanner's pace waits this long for it.
    static constexpr Time maxTerminatorDelay{150};
    // A stall longer than this no longer belongs to the scan before it: the next key starts afresh.
    static constexpr Time maxStall{1000};

    // A character whose key went down at the given time.
    void addCharacter(const QString& text, Time at);
    struct Ending
    {
        enum class Kind {
            typing,     // a person's keys: they belong to the focused widget, the terminator too
            scan,       // a whole code at a scanner's pace
            brokenScan, // the tail of a scan that stalled: a gun's, but not the code it read
        };
        Kind kind = Kind::typing;
        QString code;
    };
    // Enter or Tab went down at the given time. Either way the next key starts a new sequence.
    Ending finish(Time at);
    // A key that never belongs to a code (arrows, Escape, shortcuts) ends the sequence.
    void reset();
    // The characters so far went to the focused widget as typing: the next key cannot make a code with them.
    void giveUp();
    // Whether a key at the given time would carry the sequence on at a scanner's pace.
    bool continuesAt(Time at) const;
    // Whether the characters so far, all at a scanner's pace, are long enough for a code: the terminator may then
    // come as late as maxTerminatorDelay.
    bool awaitsTerminator() const;

private:
    bool within(Time at, Time limit) const;

    QString m_sequence;
    std::optional<Time> m_lastKey;
    bool m_broken = false;
    bool m_givenUp = false;
};

} // namespace talvo
