#include "ScannerBurstDetector.h"

namespace talvo {

ScannerBurstDetector::ScannerBurstDetector(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

bool ScannerBurstDetector::withinGap() const
{
    if (!m_lastKey) {
        return false;
    }
    const auto gap = m_clock->now() - *m_lastKey;
    // A clock set back counts as a pause.
    return gap >= std::chrono::microseconds(0) && gap <= maxKeyGap;
}

bool ScannerBurstDetector::withinStall() const
{
    if (!m_lastKey) {
        return false;
    }
    const auto gap = m_clock->now() - *m_lastKey;
    return gap >= std::chrono::microseconds(0) && gap <= maxStall;
}

void ScannerBurstDetector::addCharacter(const QString& text)
{
    if (!withinGap()) {
        // Two or more keys together came at a scanner's pace.
        if (m_sequence.size() >= 2 && withinStall()) {
            m_broken = true;
        } else {
            m_sequence.clear();
            m_broken = false;
        }
    }
    m_sequence += text;
    m_lastKey = m_clock->now();
}

std::optional<QString> ScannerBurstDetector::finish()
{
    std::optional<QString> code;
    if (withinGap() && !m_broken && m_sequence.size() >= minimumLength) {
        code = m_sequence;
    }
    reset();
    return code;
}

void ScannerBurstDetector::reset()
{
    m_sequence.clear();
    m_lastKey.reset();
    m_broken = false;
}

bool ScannerBurstDetector::isBursting() const
{
    return withinGap() && m_sequence.size() >= 2;
}

} // namespace talvo
