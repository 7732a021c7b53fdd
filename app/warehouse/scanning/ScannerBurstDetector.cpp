#include "ScannerBurstDetector.h"

namespace talvo {

bool ScannerBurstDetector::within(Time at, Time limit) const
{
    if (!m_lastKey) {
        return false;
    }
    const Time gap = at - *m_lastKey;
    // A time that runs backwards (the window system's counter wrapped) counts as a pause.
    return gap >= Time(0) && gap <= limit;
}

bool ScannerBurstDetector::continuesAt(Time at) const
{
    return !m_givenUp && within(at, maxKeyGap);
}

void ScannerBurstDetector::addCharacter(const QString& text, Time at)
{
    if (!continuesAt(at)) {
        // A run long enough for a code that stops short of its terminator is a scan that stalled: what follows
        // within the stall is its tail. Shorter runs were typing; they are forgotten.
        const bool broken = m_sequence.size() >= minimumLength && within(at, maxStall);
        if (!broken) {
            m_sequence.clear();
        }
        m_broken = broken;
        m_givenUp = false;
    }
    m_sequence += text;
    m_lastKey = at;
}

ScannerBurstDetector::Ending ScannerBurstDetector::finish(Time at)
{
    Ending ending;
    if ((continuesAt(at) || (awaitsTerminator() && within(at, maxTerminatorDelay))) && !m_sequence.isEmpty()) {
        if (m_broken) {
            ending.kind = Ending::Kind::brokenScan;
        } else if (m_sequence.size() >= minimumLength) {
            ending.kind = Ending::Kind::scan;
            ending.code = m_sequence;
        }
    }
    reset();
    return ending;
}

void ScannerBurstDetector::reset()
{
    m_sequence.clear();
    m_lastKey.reset();
    m_broken = false;
    m_givenUp = false;
}

bool ScannerBurstDetector::awaitsTerminator() const
{
    return !m_givenUp && !m_broken && m_sequence.size() >= minimumLength;
}

void ScannerBurstDetector::giveUp()
{
    m_givenUp = true;
}

} // namespace talvo
