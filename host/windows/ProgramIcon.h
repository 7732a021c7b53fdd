#pragma once

#include "WindowsApi.h"

namespace talvo::host::windows {

// The program's icon in the executable's resources (host/resources/talvo_pharma_warehouse.rc).
inline constexpr WORD kProgramIconResource = 101;

// The program icon at size × size pixels, Windows choosing the closest image of the resource; nullptr when the
// executable has no such resource. The caller destroys the icon with DestroyIcon.
HICON loadProgramIcon(int size);

// The sizes of a window's small icon (title bar) and large icon (taskbar, Alt+Tab) on this system.
int smallIconSize();
int largeIconSize();

} // namespace talvo::host::windows
