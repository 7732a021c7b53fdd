#pragma once

#include <QObject>

namespace talvo {

// The sounds of scanning, so that staff need not look at the screen: a short beep for an accepted code, a low
// double buzz for a code that matches no line. Silent where the machine has no sound output, or where the sounds'
// library is missing.
class ScanFeedback : public QObject
{
    Q_OBJECT

public:
    enum class Sound { accepted, unmatched };

    // Created on first use, lives as long as the application.
    static ScanFeedback& instance();

    void accepted() { play(Sound::accepted); }
    void unmatched() { play(Sound::unmatched); }

    // How often each sound was asked for in this run.
    int playCount(Sound sound) const;

signals:
    void played(talvo::ScanFeedback::Sound sound);

private:
    ScanFeedback();
    void play(Sound sound);

    using PlayScanSound = void (*)(int sound);
    PlayScanSound m_play = nullptr;
    bool m_soundsLooked = false;
    int m_acceptedCount = 0;
    int m_unmatchedCount = 0;
};

} // namespace talvo
