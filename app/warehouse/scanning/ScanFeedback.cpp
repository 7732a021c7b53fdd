#include "ScanFeedback.h"

#include <QCoreApplication>
#include <QSoundEffect>
#include <QUrl>

// Resources of a static library are registered by hand, from outside any namespace.
static void registerScanSounds()
{
    Q_INIT_RESOURCE(scan_sounds);
}

namespace talvo {

ScanFeedback::ScanFeedback() = default;

ScanFeedback& ScanFeedback::instance()
{
    static ScanFeedback* feedback = [] {
        registerScanSounds();
        auto* created = new ScanFeedback;
        created->setParent(QCoreApplication::instance());
        return created;
    }();
    return *feedback;
}

int ScanFeedback::playCount(Sound sound) const
{
    return sound == Sound::accepted ? m_acceptedCount : m_unmatchedCount;
}

QSoundEffect* ScanFeedback::effect(Sound sound)
{
    // Loaded on first use: opening the audio output costs time that a run without scans should not pay.
    QSoundEffect*& slot = sound == Sound::accepted ? m_accepted : m_unmatched;
    if (!slot) {
        slot = new QSoundEffect(this);
        slot->setSource(QUrl(sound == Sound::accepted ? QStringLiteral("qrc:/sounds/scan_accepted.wav")
                                                      : QStringLiteral("qrc:/sounds/scan_unmatched.wav")));
        slot->setVolume(0.8f);
    }
    return slot;
}

void ScanFeedback::play(Sound sound)
{
    ++(sound == Sound::accepted ? m_acceptedCount : m_unmatchedCount);
    effect(sound)->play();
    emit played(sound);
}

} // namespace talvo
