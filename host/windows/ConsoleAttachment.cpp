#include "ConsoleAttachment.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace talvo::host::windows {

namespace {

// A GUI program's standard streams have no operating-system handle unless the parent redirected them.
bool hasUsableHandle(FILE* stream)
{
    const int descriptor = _fileno(stream);
    if (descriptor < 0)
        return false;
    const intptr_t handle = _get_osfhandle(descriptor);
    return handle != -1 && handle != -2;
}

void redirectToConsole(FILE* stream)
{
    if (hasUsableHandle(stream))
        return;
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) == 0 && reopened)
        std::setvbuf(reopened, nullptr, _IONBF, 0);
}

void redirectStandardStreams()
{
    redirectToConsole(stdout);
    redirectToConsole(stderr);
    // Writes made before the console existed failed and left the C++ streams in a failed state.
    std::cout.clear();
    std::cerr.clear();
    std::clog.clear();
    std::wcout.clear();
    std::wcerr.clear();
    std::wclog.clear();
}

} // namespace

ConsoleAttachment attachConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        redirectStandardStreams();
        return ConsoleAttachment::Parent;
    }
    if (IsDebuggerPresent() && AllocConsole()) {
        redirectStandardStreams();
        return ConsoleAttachment::New;
    }
    return ConsoleAttachment::None;
}

} // namespace talvo::host::windows
