/*
 * Loads the program icon from the executable's resources, square, at the system's small or large
 * icon width.
 */
#include "ProgramIcon.h"

namespace talvo::host::windows {

HICON loadProgramIcon(int size)
{
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconResource), IMAGE_ICON,
                                         size, size, LR_DEFAULTCOLOR));
}

int smallIconSize()
{
    return GetSystemMetrics(SM_CXSMICON);
}

int largeIconSize()
{
    return GetSystemMetrics(SM_CXICON);
}

} // namespace talvo::host::windows
