// The scanning sounds' library (Qt Multimedia and the sound files), loaded when the first sound plays, so that a run
// without scans does not load the multimedia stack (see ScanFeedback).
#include <QCoreApplication>
#include <QSoundEffect>
#include <QUrl>

namespace {

QSoundEffect* effect(int sound)
{
    // Made on first use and kept for the run, children of the application.
    static QSoundEffect* effects[2] = {nullptr, nullptr};
    QSoundEffect*& slot = effects[sound == 0 ? 0 : 1];
    if (!slot) {
        slot = new QSoundEffect(QCoreApplication::instance());
        slot->setSource(QUrl(sound == 0 ? QStringLiteral("qrc:/sounds/scan_accepted.wav")
                                        : QStringLiteral("qrc:/sounds/scan_unmatched.wav")));
        slot->setVolume(0.8f);
    }
    return slot;
}

} // namespace

// 0: the short beep of an accepted code; 1: the low double buzz of a code that matches no line.
extern "C" Q_DECL_EXPORT void talvo_play_scan_sound(int sound)
{
    effect(sound)->play();
}
