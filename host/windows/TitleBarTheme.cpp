#include "TitleBarTheme.h"

#include <dwmapi.h>

namespace talvo::host::windows {

TitleBarTheme titleBarThemeFor(std::optional<DWORD> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return TitleBarTheme::Unchanged;
    return *appsUseLightTheme == 0 ? TitleBarTheme::Dark : TitleBarTheme::Light;
}

std::optional<DWORD> readAppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof value;
    // RRF_RT_REG_DWORD makes a value of any other type a failure instead of four bytes of something else.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightThemeValue, RRF_RT_REG_DWORD,
                                        nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

TitleBarTheme applyTitleBarTheme(HWND window, WindowAttributeSetter setAttribute)
{
    const TitleBarTheme theme = titleBarThemeFor(readAppsUseLightTheme());
    if (theme == TitleBarTheme::Unchanged)
        return theme;
    if (!setAttribute)
        setAttribute = &DwmSetWindowAttribute;
    const BOOL dark = theme == TitleBarTheme::Dark ? TRUE : FALSE;
    // Windows versions without the attribute refuse it; the title bar then simply keeps the system's look.
    setAttribute(window, kUseImmersiveDarkModeAttribute, &dark, sizeof dark);
    return theme;
}

bool handleColorizationChange(HWND window, UINT message, WindowAttributeSetter setAttribute)
{
    if (message != WM_DWMCOLORIZATIONCOLORCHANGED)
        return false;
    applyTitleBarTheme(window, setAttribute);
    return true;
}

} // namespace talvo::host::windows
