#pragma once

#include "WindowsApi.h"

namespace talvo::host::windows {

// A window's origin and size, in logical or physical pixels depending on the caller.
struct WindowGeometry
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowGeometry&) const = default;
};

// The DPI at which Windows draws at 100 %.
inline constexpr UINT kBaseDpi = 96;

// The effective DPI of the monitor nearest to the point (physical coordinates); kBaseDpi when nothing can be learned.
UINT dpiForMonitorNearest(int x, int y);

// dpiForMonitorNearest() as a factor: 1.5 at 150 %.
double scaleForMonitorNearest(int x, int y);

// The factor for a DPI value; a DPI of 0 (unknown) counts as 100 %.
double scaleForDpi(UINT dpi);

// Origin and size multiplied by the factor, rounded to the nearest pixel (halves away from zero, as MulDiv does).
WindowGeometry scaledGeometry(const WindowGeometry& logical, double scale);

} // namespace talvo::host::windows
