#pragma once

// The Win32 side of the host program, free of Qt: console, COM, command-line arguments, title-bar theme, monitor
// scale and the program icon. Included by the host on Windows only.

#include "ComApartment.h"
#include "CommandLineArguments.h"
#include "ConsoleAttachment.h"
#include "MonitorScale.h"
#include "ProgramIcon.h"
#include "TitleBarTheme.h"
