#pragma once

#include <functional>

class QWidget;

namespace talvo {

class PlatformServices;

// What the host hands to the application library's entry point.
struct HostContext
{
    int argc = 0;
    // The command-line arguments in UTF-8, the program path already dropped.
    const char* const* argv = nullptr;
    // The area of the main window the application fills.
    QWidget* view = nullptr;
    PlatformServices* platform = nullptr;
    // The application calls this once it has drawn its first frame; only then is the window shown.
    std::function<void()> firstFrameReady;
    // The program's version information from the host's version block.
    const char* versionName = "";
    const char* buildNumber = "";
};

} // namespace talvo

// Resolved by name from data/app.so (on Windows too): returns 0 when the application has started.
extern "C" {
using TalvoAppMainFunction = int (*)(talvo::HostContext* host);
}
#define TALVO_APP_MAIN_SYMBOL "talvo_app_main"
