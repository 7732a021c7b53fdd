#pragma once

#include "WindowsApi.h"

#include <optional>

namespace talvo::host::windows {

enum class TitleBarTheme {
    Unchanged, // the system's default title bar is left alone
    Dark,
    Light,
};

// The desktop window manager's attribute for a dark title bar (Windows 10 20H1 and later); older mingw headers lack it.
inline constexpr DWORD kUseImmersiveDarkModeAttribute = 20;

// Where Windows keeps the user's "apps use light theme" choice, under HKEY_CURRENT_USER.
inline constexpr const wchar_t* kPersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr const wchar_t* kAppsUseLightThemeValue = L"AppsUseLightTheme";

// Dark exactly when the value is 0; without a value nothing changes.
TitleBarTheme titleBarThemeFor(std::optional<DWORD> appsUseLightTheme);

// The current user's "AppsUseLightTheme" DWORD, or nothing when it is missing or not a DWORD.
std::optional<DWORD> readAppsUseLightTheme();

// Same signature as DwmSetWindowAttribute; lets a test watch what would be asked of the window manager.
using WindowAttributeSetter = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);

// Reads the user's choice and asks the window manager for the matching title bar. Returns what was decided.
TitleBarTheme applyTitleBarTheme(HWND window, WindowAttributeSetter setAttribute = nullptr);

// To be called from the host's native event filter for every top-level message: when Windows reports a change of the
// colourization colour (the user switched between light and dark), the theme is read and applied again. Returns true
// when it did so; the message should still get its default handling.
bool handleColorizationChange(HWND window, UINT message, WindowAttributeSetter setAttribute = nullptr);

} // namespace talvo::host::windows
