#include "ScanFeedback.h"

#include "platform/PlatformModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace talvo {

ScanFeedback::ScanFeedback() = default;

ScanFeedback& ScanFeedback::instance()
{
    static ScanFeedback* feedback = [] {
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

void ScanFeedback::play(Sound sound)
{
    ++(sound == Sound::accepted ? m_acceptedCount : m_unmatchedCount);
    // The sounds and the audio output live in a library of their own beside the application library, loaded at the
    // first scan: a run without scans does not load the multimedia stack. Without that library, or with one of
    // another build, scanning is silent.
    if (!m_soundsLooked) {
        m_soundsLooked = true;
        QLibrary sounds(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/scan_sounds.so")));
        if (sounds.load() && isOwnPlatformModule(sounds)) {
            m_play = reinterpret_cast<PlayScanSound>(sounds.resolve("talvo_play_scan_sound"));
        }
    }
    if (m_play) {
        m_play(sound == Sound::accepted ? 0 : 1);
    }
    emit played(sound);
}

} // namespace talvo
