#pragma once

#include <string>
#include <vector>

class QWidget;

namespace talvo::host {

// What the host does to the process around the window; only Windows has anything to do here.
class HostProcess
{
public:
    // Console attach and COM, before anything else.
    static void prepare();
    // The command line as UTF-8, the program path dropped; an argument that cannot be converted is empty.
    static std::vector<std::string> arguments(int argc, char** argv);
    // Title-bar theme now and whenever the system's colours change; called before the window is first shown, so
    // a dark title bar never flashes light.
    static void followSystemTheme(QWidget* window);
    // The window and taskbar icon from the program's icon resource.
    static void applyProgramIcon(QWidget* window);
    static void release();
};

} // namespace talvo::host
