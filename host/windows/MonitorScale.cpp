/*
 * Finds the effective DPI of the monitor nearest a point, falling back to the system DPI, and
 * turns a DPI into a factor that scaledGeometry applies to each coordinate and size.
 */
#include "MonitorScale.h"

#include <shellscalingapi.h>

#include <cmath>

namespace talvo::host::windows {

namespace {

int scaled(int value, double scale)
{
    // For example, at 144 DPI the factor is 1.5, so 100 becomes 150 and 5 becomes 8, since lround
    // rounds 7.5 away from zero.
    return static_cast<int>(std::lround(static_cast<double>(value) * scale));
}

// The system DPI; what a process sees when per-monitor values are unavailable.
UINT systemDpi()
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return kBaseDpi;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

} // namespace

UINT dpiForMonitorNearest(int x, int y)
{
    // MONITOR_DEFAULTTONEAREST yields a monitor even for a point outside every screen.
    const HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0;
    UINT dpiY = 0;
    // Only dpiX is used: effective DPI is the same on both axes.
    if (monitor && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) && dpiX > 0)
        return dpiX;
    return systemDpi();
}

double scaleForDpi(UINT dpi)
{
    return dpi == 0 ? 1.0 : static_cast<double>(dpi) / kBaseDpi;
}

double scaleForMonitorNearest(int x, int y)
{
    return scaleForDpi(dpiForMonitorNearest(x, y));
}

WindowGeometry scaledGeometry(const WindowGeometry& logical, double scale)
{
    return {scaled(logical.x, scale), scaled(logical.y, scale), scaled(logical.width, scale),
            scaled(logical.height, scale)};
}

} // namespace talvo::host::windows
