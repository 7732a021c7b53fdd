// Runs the Win32 layer against the real system calls; on Linux under wine (see run-under-wine.sh). Prints
// "N passed, N failed" and exits non-zero on any failure.

#include "WindowsHost.h"

#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <io.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace talvo::host::windows;

namespace {

// Totals kept by check; wmain prints both, and any failure makes the exit code 1.
int g_passed = 0;
int g_failed = 0;

// Counts one result; a failure prints its description at once, so each failed check appears before
// the totals line.
void check(bool ok, const std::string& what)
{
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        std::printf("FAIL: %s\n", what.c_str());
    }
}

// Arabic would arrive garbled on a terminal without UTF-8, so failures show bytes.
std::string hex(const std::string& text)
{
    // Each byte becomes two lowercase hex digits, e.g. a byte 0x0a gives "0a"; the buffer holds
    // two digits and the terminator.
    std::string out;
    char buffer[4];
    for (unsigned char c : text) {
        std::snprintf(buffer, sizeof buffer, "%02x", c);
        out += buffer;
    }
    return out;
}

// Brackets the hex form of each item, separated by commas, so an empty argument still shows as an
// empty slot, e.g. {"a", ""} gives "[61,]".
std::string describe(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        out += hex(items[i]);
    }
    out += ']';
    return out;
}

// Detected by the wine_get_version export of ntdll; callers use it to skip the registry DPI change
// on real Windows and to narrow the console comparison.
bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// A buffer of 32768 wide characters allows long paths; it is cut to the length returned, which is
// 0 on failure.
std::wstring ownPath()
{
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

// Answers debug events until the debugged child ends, as a debugger that does nothing would.
void serveAsDebugger()
{
    // Waits up to 60 seconds per event and returns on a timeout. Breakpoints are continued and any
    // other exception is passed back unhandled, so the child's own handling runs. The file handles
    // in process-creation and DLL-load events belong to the debugger and are closed here. After
    // continuing the exit event the loop returns.
    DEBUG_EVENT event{};
    while (WaitForDebugEvent(&event, 60000)) {
        DWORD status = DBG_CONTINUE;
        if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
            event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
            status = DBG_EXCEPTION_NOT_HANDLED;
        if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile)
            CloseHandle(event.u.CreateProcessInfo.hFile);
        if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile)
            CloseHandle(event.u.LoadDll.hFile);
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT)
            return;
    }
}

// Starts this program again with the given arguments (already quoted) and returns its exit code. With an output
// handle, the child's standard output and error go there.
std::optional<DWORD> runChild(const std::wstring& arguments, DWORD creationFlags = 0, HANDLE output = nullptr)
{
    // The program's own path is quoted so a space in it stays one token; the arguments are
    // appended as the caller quoted them.
    std::wstring commandLine = L"\"" + ownPath() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (output) {
        // Standard input is left without a handle while output and error share the given handle;
        // handle inheritance is only turned on when such a handle is given.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, output ? TRUE : FALSE, creationFlags, nullptr,
                        nullptr, &startup, &process))
        return std::nullopt;
    // With DEBUG_ONLY_THIS_PROCESS this process is the child's debugger and must answer its events
    // before waiting, or the child would stay suspended at its first event.
    if (creationFlags & DEBUG_ONLY_THIS_PROCESS)
        serveAsDebugger();
    std::optional<DWORD> code;
    // Waits up to 60 seconds; a timeout or an unreadable exit code leaves nullopt, which no
    // expected code in the tests equals.
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        if (GetExitCodeProcess(process.hProcess, &exitCode))
            code = exitCode;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// --- command line -------------------------------------------------------------------------------------------------

const wchar_t kLoneHigh[] = {L'a', 0xD800, L'b', 0};
// A low surrogate with nothing before it.
const wchar_t kLoneLow[] = {0xDC00, 0};
// The halves of a valid pair in the wrong order, so neither half is paired where it stands.
const wchar_t kSwappedPair[] = {0xDC8A, 0xD83D, 0};
const wchar_t kPill[] = {0xD83D, 0xDC8A, 0}; // U+1F48A, a valid pair

void testUtf8Conversion()
{
    struct Case
    {
        const char* name;
        std::wstring input;
        std::optional<std::string> expected;
    };
    // Any unpaired surrogate gives nullopt rather than a replacement character; the embedded NUL
    // is kept, so the length comes from the wstring and not from a terminator.
    const Case cases[] = {
        {"empty", L"", std::string()},
        {"ascii", L"--api-base=http://127.0.0.1:8080/api/v1", std::string("--api-base=http://127.0.0.1:8080/api/v1")},
        {"arabic", L"مذخر", std::string("\xd9\x85\xd8\xb0\xd8\xae\xd8\xb1")},
        {"surrogate pair", kPill, std::string("\xf0\x9f\x92\x8a")},
        {"lone high surrogate", kLoneHigh, std::nullopt},
        {"lone low surrogate", kLoneLow, std::nullopt},
        {"swapped pair", kSwappedPair, std::nullopt},
        {"embedded nul", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        const auto actual = utf8FromUtf16(c.input);
        check(actual == c.expected,
              std::string("utf8FromUtf16 ") + c.name + ": got " + (actual ? hex(*actual) : std::string("nothing")));
    }
}

void testSplitAndConvert()
{
    struct Case
    {
        const char* name;
        std::wstring commandLine;
        std::vector<std::string> expected;
    };
    const std::string arabicName = "--name=\xd9\x85\xd8\xb0\xd8\xae\xd8\xb1";
    const Case cases[] = {
        {"program path only", L"\"C:\\Program Files\\Talvo\\talvo.exe\"", {}},
        {"arabic and quoted space", L"talvo.exe --name=مذخر \"two words\"", {arabicName, "two words"}},
        {"empty quoted argument keeps its place", L"talvo.exe a \"\" b", {"a", "", "b"}},
        {"escaped quote", L"talvo.exe \"say \\\"hi\\\"\"", {"say \"hi\""}},
        {"backslashes before a quote", L"talvo.exe C:\\data\\\\ \"x\\\\\"", {"C:\\data\\\\", "x\\"}},
        {"unconvertible argument becomes empty",
         std::wstring(L"talvo.exe first ") + kLoneHigh + L" last",
         {"first", "", "last"}},
    };
    for (const auto& c : cases) {
        // Together the two calls drop the program path, as the "program path only" case shows by
        // giving an empty list.
        const auto actual = utf8ArgumentsFrom(splitCommandLine(c.commandLine));
        check(actual == c.expected,
              std::string("arguments ") + c.name + ": got " + describe(actual) + " expected " + describe(c.expected));
    }
    // An argv with no elements, not even a program path, gives an empty list.
    check(utf8ArgumentsFrom({}).empty(), "arguments of an empty argv");
}

// The child checks what this process's own command line turns into; exit code 0 means it matched.
const wchar_t kArgumentsChildFlag[] = L"--child-arguments";

// The expected list starts with the child flag because only the program path is dropped; the lone
// surrogate argument becomes "" between "two words" and "tail".
int argumentsChild()
{
    const std::vector<std::string> expected = {"--child-arguments", "--name=\xd9\x85\xd8\xb0\xd8\xae\xd8\xb1",
                                               "two words", "", "tail"};
    const auto actual = utf8Arguments();
    if (actual == expected)
        return 0;
    std::printf("child arguments: got %s expected %s\n", describe(actual).c_str(), describe(expected).c_str());
    return 1;
}

void testOwnCommandLine()
{
    // Built to match the list in argumentsChild; going through CreateProcessW means the child
    // reads a command line the system itself produced.
    const std::wstring arguments =
        std::wstring(kArgumentsChildFlag) + L" --name=مذخر \"two words\" " + kLoneHigh + L" tail";
    const auto code = runChild(arguments);
    // A child that did not start or did not finish yields nullopt, which is not equal to 0, so the
    // check fails.
    check(code == 0u, "utf8Arguments() of a started process drops its path and converts each argument");
}

// --- title-bar theme ----------------------------------------------------------------------------------------------

void testThemeDecision()
{
    struct Case
    {
        std::optional<DWORD> value;
        TitleBarTheme expected;
    };
    // 0 gives Dark, any nonzero value tried (1 and 2) gives Light, and a missing value leaves the
    // theme Unchanged.
    const Case cases[] = {
        {0u, TitleBarTheme::Dark},
        {1u, TitleBarTheme::Light},
        {2u, TitleBarTheme::Light},
        {std::nullopt, TitleBarTheme::Unchanged},
    };
    for (const auto& c : cases)
        check(titleBarThemeFor(c.value) == c.expected,
              "titleBarThemeFor " + (c.value ? std::to_string(*c.value) : std::string("missing")));
}

// One call made through the attribute setter that applyTitleBarTheme is given.
struct AttributeCall
{
    HWND window;
    DWORD attribute;
    DWORD size;
    BOOL value;
};
std::vector<AttributeCall> g_attributeCalls;

// Setter passed to applyTitleBarTheme: records each call and returns S_OK without touching the
// window; a size other than a BOOL's leaves the value -1 so the check can tell it apart.
HRESULT WINAPI recordAttribute(HWND window, DWORD attribute, LPCVOID data, DWORD size)
{
    BOOL value = -1;
    if (size == sizeof(BOOL))
        std::memcpy(&value, data, sizeof value);
    g_attributeCalls.push_back({window, attribute, size, value});
    return S_OK;
}

// The user's own value, so that running this on a real Windows leaves the setting as it was.
struct SavedThemeValue
{
    // Whether the value existed, its registry type and its raw bytes, enough to write it back
    // exactly.
    bool present = false;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// The first call asks only for the size; the second reads into a buffer of that size. If the value
// is absent, present stays false and restoring just deletes it.
SavedThemeValue saveThemeValue()
{
    SavedThemeValue saved;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightThemeValue, RRF_RT_ANY, &saved.type, nullptr,
                     &size) != ERROR_SUCCESS)
        return saved;
    saved.data.resize(size);
    saved.present = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightThemeValue, RRF_RT_ANY, &saved.type,
                                 saved.data.data(), &size) == ERROR_SUCCESS;
    return saved;
}

void deleteThemeValue()
{
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightThemeValue);
}

bool writeThemeDword(DWORD value)
{
    return RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightThemeValue, REG_DWORD, &value,
                           sizeof value) == ERROR_SUCCESS;
}

void restoreThemeValue(const SavedThemeValue& saved)
{
    // Deleting first removes whatever a case wrote, even of another type, before the original type
    // and bytes are written back.
    deleteThemeValue();
    if (saved.present)
        RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightThemeValue, saved.type, saved.data.data(),
                        static_cast<DWORD>(saved.data.size()));
}

void testThemeThroughRegistry()
{
    // A message-only window needs no display, which wine on a build machine does not have.
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    check(window != nullptr, "a message-only window can be created");

    const SavedThemeValue saved = saveThemeValue();
    struct Case
    {
        const char* name;
        std::optional<DWORD> stored; // nothing: the value is deleted
        const wchar_t* storedText;   // a value of the wrong type instead
        std::optional<DWORD> read;
        TitleBarTheme theme;
        std::optional<BOOL> dark; // what the window manager is asked for; nothing: not asked
    };
    // Only a DWORD counts: the text "0" reads as missing, so the theme is Unchanged and the window
    // manager is not called.
    const Case cases[] = {
        {"value 0", 0u, nullptr, 0u, TitleBarTheme::Dark, TRUE},
        {"value 1", 1u, nullptr, 1u, TitleBarTheme::Light, FALSE},
        {"missing value", std::nullopt, nullptr, std::nullopt, TitleBarTheme::Unchanged, std::nullopt},
        {"text instead of a DWORD", std::nullopt, L"0", std::nullopt, TitleBarTheme::Unchanged, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        // Each case starts from a deleted value so that the previous case's value cannot be read.
        deleteThemeValue();
        if (c.stored) {
            check(writeThemeDword(*c.stored), name + ": registry write");
        } else if (c.storedText) {
            // The size includes the terminating NUL: "0" is (1 + 1) × 2 = 4 bytes.
            const auto bytes = static_cast<DWORD>((std::wcslen(c.storedText) + 1) * sizeof(wchar_t));
            check(RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightThemeValue, REG_SZ, c.storedText,
                                  bytes) == ERROR_SUCCESS,
                  name + ": registry write");
        }
        check(readAppsUseLightTheme() == c.read, name + ": readAppsUseLightTheme");

        g_attributeCalls.clear();
        check(applyTitleBarTheme(window, &recordAttribute) == c.theme, name + ": applyTitleBarTheme decision");
        if (c.dark) {
            // Exactly one call, on this window, for attribute 20, with a BOOL-sized value equal to
            // the expected flag (TRUE for dark).
            const bool asked = g_attributeCalls.size() == 1 && g_attributeCalls[0].window == window &&
                               g_attributeCalls[0].attribute == 20 && g_attributeCalls[0].size == sizeof(BOOL) &&
                               g_attributeCalls[0].value == *c.dark;
            check(asked, name + ": window manager asked for attribute 20 with the right flag");
        } else {
            check(g_attributeCalls.empty(), name + ": window manager not asked");
        }

        // The real window manager call must not fail in a way that matters; wine accepts and ignores it.
        check(applyTitleBarTheme(window) == c.theme, name + ": applyTitleBarTheme with the real window manager");
    }

    // Switching the system to light mode while the program runs: the colourization message re-reads the value.
    check(writeThemeDword(0), "switch: registry write 0");
    // Value 0 gives a first recorded call with TRUE; after 1 is written, the colourization message
    // gives a second with FALSE, and the WM_SIZE message must add none, so the list holds exactly
    // two.
    g_attributeCalls.clear();
    applyTitleBarTheme(window, &recordAttribute);
    check(writeThemeDword(1), "switch: registry write 1");
    check(handleColorizationChange(window, WM_DWMCOLORIZATIONCOLORCHANGED, &recordAttribute),
          "colourization change is handled");
    check(!handleColorizationChange(window, WM_SIZE, &recordAttribute), "other messages are left alone");
    check(g_attributeCalls.size() == 2 && g_attributeCalls[0].value == TRUE && g_attributeCalls[1].value == FALSE,
          "switch: dark, then light after the colourization change");

    // Puts the user's value back before the window is destroyed; a window that failed to be
    // created is not destroyed.
    restoreThemeValue(saved);
    if (window)
        DestroyWindow(window);
}

// --- monitor scale ------------------------------------------------------------------------------------------------

void testScaledGeometry()
{
    struct Case
    {
        double scale;
        WindowGeometry logical;
        WindowGeometry expected;
    };
    // Each field is multiplied by the scale and rounded to the nearest integer, halves away from
    // zero: 10 × 1.25 = 12.5 gives 13, 10 × 1.75 = 17.5 gives 18, and −7 × 1.5 = −10.5 gives −11.
    const Case cases[] = {
        {1.0, {10, 10, 1440, 900}, {10, 10, 1440, 900}},
        {1.25, {10, 10, 1440, 900}, {13, 13, 1800, 1125}},
        {1.5, {10, 10, 1440, 900}, {15, 15, 2160, 1350}},
        {1.75, {10, 10, 1440, 900}, {18, 18, 2520, 1575}},
        {2.0, {10, 10, 1440, 900}, {20, 20, 2880, 1800}},
        {1.5, {-10, -7, 1440, 900}, {-15, -11, 2160, 1350}}, // a monitor left of and above the primary one
    };
    for (const auto& c : cases) {
        const WindowGeometry actual = scaledGeometry(c.logical, c.scale);
        check(actual == c.expected, "scaledGeometry at " + std::to_string(c.scale) + ": got " +
                                        std::to_string(actual.x) + "," + std::to_string(actual.y) + " " +
                                        std::to_string(actual.width) + "x" + std::to_string(actual.height));
    }

    // The scale is the DPI over 96, e.g. 120 gives 1.25; a DPI of 0 gives 1.0.
    const struct
    {
        UINT dpi;
        double scale;
    } dpis[] = {{96, 1.0}, {120, 1.25}, {144, 1.5}, {192, 2.0}, {0, 1.0}};
    for (const auto& d : dpis)
        check(scaleForDpi(d.dpi) == d.scale, "scaleForDpi " + std::to_string(d.dpi));
}

const wchar_t kDpiChildFlag[] = L"--child-dpi";

void testRealDpi()
{
    const UINT dpi = dpiForMonitorNearest(10, 10);
    // 48 to 960 DPI is a scale of 0.5 to 10, loose enough for any real monitor.
    check(dpi >= 48 && dpi <= 960, "dpiForMonitorNearest gives a sane value: " + std::to_string(dpi));
    const double scale = scaleForMonitorNearest(10, 10);
    check(scale == scaleForDpi(dpi), "scaleForMonitorNearest matches the DPI");
    // Points far apart in opposite directions find the same monitor when there is only one; with
    // several monitors the check passes either way.
    check(dpiForMonitorNearest(-100000, -100000) == dpiForMonitorNearest(100000, 100000) ||
              GetSystemMetrics(SM_CMONITORS) > 1,
          "a point outside every monitor still finds the nearest one");

    // Wine takes the screen DPI from the registry when a process starts, so a child started after setting 144 sees a
    // 150 % monitor. Not done on a real Windows, where it would change the user's display setting.
    if (!underWine())
        return;
    const wchar_t* desktopKey = L"Control Panel\\Desktop";
    const DWORD logPixels = 144;
    check(RegSetKeyValueW(HKEY_CURRENT_USER, desktopKey, L"LogPixels", REG_DWORD, &logPixels, sizeof logPixels) ==
              ERROR_SUCCESS,
          "wine: set LogPixels to 144");
    // The child reads LogPixels when it starts, so the value is removed again right after the
    // child has run.
    const auto childCode = runChild(kDpiChildFlag);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, desktopKey, L"LogPixels");
    check(childCode == 0u, "wine at 144 DPI: the window opens at (15, 15) with 2160 x 1350 physical pixels (child " +
                               (childCode ? std::to_string(*childCode) : std::string("did not run")) + ")");
}

int dpiChild()
{
    // At 144 DPI the scale is 1.5, so (10, 10, 1440, 900) becomes (15, 15, 2160, 1350); any other
    // result is printed and gives exit code 1.
    const WindowGeometry geometry = scaledGeometry({10, 10, 1440, 900}, scaleForMonitorNearest(10, 10));
    const bool ok = geometry == WindowGeometry{15, 15, 2160, 1350};
    if (!ok)
        std::printf("child at dpi %u: %d,%d %dx%d\n", dpiForMonitorNearest(10, 10), geometry.x, geometry.y,
                    geometry.width, geometry.height);
    return ok ? 0 : 1;
}

// --- COM ----------------------------------------------------------------------------------------------------------

std::optional<APTTYPE> apartmentType()
{
    // CoGetApartmentType fails on a thread where COM is not initialized, which is reported as
    // nullopt.
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return std::nullopt;
    return type;
}

void testCom()
{
    check(!apartmentType(), "COM is not initialized before initializeCom");
    check(initializeCom(), "initializeCom succeeds");
    const auto type = apartmentType();
    check(type == APTTYPE_MAINSTA || type == APTTYPE_STA, "the main thread is a single-threaded apartment");
    // Calls nest: after two successful initializeCom calls, one uninitializeCom leaves COM
    // initialized and the second releases it.
    check(initializeCom(), "a second initializeCom also succeeds");
    uninitializeCom();
    check(apartmentType().has_value(), "one uninitializeCom balances only one initializeCom");
    uninitializeCom();
    check(!apartmentType(), "COM is released after balanced uninitializeCom calls");

    bool refused = false;
    std::optional<APTTYPE> kept;
    // The worker joins the multi-threaded apartment first, so initializeCom must return false and
    // leave that apartment; if joining fails, refused stays false and the check fails.
    std::thread worker([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
            return;
        refused = !initializeCom();
        kept = apartmentType();
        CoUninitialize();
    });
    worker.join();
    check(refused, "initializeCom refuses a thread that is already multi-threaded");
    check(kept == APTTYPE_MTA, "a refused initializeCom leaves the thread's apartment as it was");
}

// --- console ------------------------------------------------------------------------------------------------------

const wchar_t kConsoleChildFlag[] = L"--child-console";
const wchar_t kConsoleRelayFlag[] = L"--child-console-relay";
const char kConsoleMarker[] = "written after attachConsole";

// The C runtime descriptor is mapped to the OS handle; −1 and −2 mean the stream has no handle. A
// console counts as a character device.
bool isConsole(FILE* stream)
{
    const int descriptor = _fileno(stream);
    if (descriptor < 0)
        return false;
    const intptr_t handle = _get_osfhandle(descriptor);
    if (handle == -1 || handle == -2)
        return false;
    return GetFileType(reinterpret_cast<HANDLE>(handle)) == FILE_TYPE_CHAR;
}

// Exit code: the attachment times ten, plus 1 when standard output and 2 when standard error is a console afterwards.
int consoleChild()
{
    // The marker is written after attaching so that the redirected-output case can find it in the
    // file.
    const ConsoleAttachment attachment = attachConsole();
    std::fputs(kConsoleMarker, stdout);
    std::fflush(stdout);
    // Attachment value k gives 10k, plus 1 and 2 for console streams, so the result ranges from
    // 10k to 10k + 3.
    return static_cast<int>(attachment) * 10 + (isConsole(stdout) ? 1 : 0) + (isConsole(stderr) ? 2 : 0);
}

// Owns a fresh console and starts a console child detached from it, like a command prompt starting a GUI program.
int consoleRelay()
{
    // Started with a new console, this relay starts the real child detached from it; 999 marks a
    // child that did not run or did not finish.
    return static_cast<int>(runChild(kConsoleChildFlag, DETACHED_PROCESS).value_or(999));
}

// The same formula as consoleChild, so an expected value and the child's exit code compare
// directly.
constexpr DWORD consoleCode(ConsoleAttachment attachment, bool outIsConsole, bool errIsConsole)
{
    return static_cast<DWORD>(attachment) * 10 + (outIsConsole ? 1 : 0) + (errIsConsole ? 2 : 0);
}

void testConsole()
{
    struct Case
    {
        const char* name;
        const wchar_t* mode;
        DWORD flags;
        DWORD expected;
    };
    // Detached gives no console; detached under this process as debugger gets a new console;
    // detached from a relay that owns a console finds the parent's.
    const Case cases[] = {
        {"started from Explorer: no console", kConsoleChildFlag, DETACHED_PROCESS,
         consoleCode(ConsoleAttachment::None, false, false)},
        {"started under a debugger: a console of its own", kConsoleChildFlag,
         DETACHED_PROCESS | DEBUG_ONLY_THIS_PROCESS, consoleCode(ConsoleAttachment::New, true, true)},
        {"started from a command prompt: the parent's console", kConsoleRelayFlag, CREATE_NEW_CONSOLE,
         consoleCode(ConsoleAttachment::Parent, true, true)},
    };
    // Wine's C runtime refuses to reopen a stream that has no handle yet (a real Windows reopens it), so under wine
    // only the attachment itself is compared.
    const DWORD compared = underWine() ? 10 : 1;
    for (const auto& c : cases) {
        const auto code = runChild(c.mode, c.flags);
        // Under wine, dividing by 10 drops the stream digits and compares only the attachment;
        // elsewhere all digits are compared.
        check(code && *code / compared == c.expected / compared,
              std::string("attachConsole ") + c.name + ": got " +
                  (code ? std::to_string(*code) : std::string("no exit code")) + " expected " +
                  std::to_string(c.expected));
    }

    // Output redirected to a file by whoever started the program stays in that file, even under a debugger.
    wchar_t directory[MAX_PATH + 1];
    wchar_t file[MAX_PATH + 1];
    // GetTempFileNameW with 0 creates an empty file with a unique name and the prefix tlv; it is
    // overwritten just below.
    const bool named = GetTempPathW(MAX_PATH + 1, directory) && GetTempFileNameW(directory, L"tlv", 0, file);
    check(named, "a temporary file for redirected output");
    if (!named)
        return;
    // The handle is inheritable so that runChild, which turns on inheritance when given an output
    // handle, passes it to the child.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const HANDLE output = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    check(output != INVALID_HANDLE_VALUE, "the temporary file opens");
    if (output == INVALID_HANDLE_VALUE)
        return;
    // Under the debugger the child gets a console of its own, yet neither stream may switch to it,
    // since both already point at the file.
    const auto code = runChild(kConsoleChildFlag, DETACHED_PROCESS | DEBUG_ONLY_THIS_PROCESS, output);
    check(code == consoleCode(ConsoleAttachment::New, false, false),
          "attachConsole keeps redirected streams: got " + (code ? std::to_string(*code) : std::string("nothing")));
    char buffer[256] = {};
    DWORD read = 0;
    // The child wrote through an inherited handle sharing this file pointer, which now sits at the
    // end, so it is moved back before reading.
    SetFilePointer(output, 0, nullptr, FILE_BEGIN);
    ReadFile(output, buffer, sizeof buffer - 1, &read, nullptr);
    CloseHandle(output);
    DeleteFileW(file);
    // The file must hold exactly the marker, nothing more.
    check(std::string(buffer, read) == kConsoleMarker, "output written after attachConsole reaches the file");
}

} // namespace

// Loads the program icon at the small and large sizes; the width comes from the colour bitmap, or
// from the mask for an icon without colour. GetIconInfo creates both bitmaps, which are deleted
// here together with the icon.
void testProgramIcon()
{
    // Resource 101 is what the window class and the taskbar show; both sizes the system asks for must load.
    for (const int size : {smallIconSize(), largeIconSize()}) {
        HICON icon = loadProgramIcon(size);
        check(icon != nullptr, "program icon resource 101 loads at " + std::to_string(size) + " pixels");
        if (!icon)
            continue;
        ICONINFO info{};
        BITMAP bitmap{};
        if (GetIconInfo(icon, &info)) {
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
            check(bitmap.bmWidth == size, "program icon is " + std::to_string(size) + " pixels wide");
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
        }
        DestroyIcon(icon);
    }
}

// Child modes are chosen by the first argument before any test runs, and DPI awareness is set
// before that, so dpiChild also measures physical pixels.
int wmain(int argc, wchar_t** argv)
{
    // As the host does: aware of each monitor's DPI, so the values are physical pixels.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

    if (argc > 1 && std::wcscmp(argv[1], kArgumentsChildFlag) == 0)
        return argumentsChild();
    if (argc > 1 && std::wcscmp(argv[1], kDpiChildFlag) == 0)
        return dpiChild();
    if (argc > 1 && std::wcscmp(argv[1], kConsoleChildFlag) == 0)
        return consoleChild();
    if (argc > 1 && std::wcscmp(argv[1], kConsoleRelayFlag) == 0)
        return consoleRelay();

    testUtf8Conversion();
    testSplitAndConvert();
    testOwnCommandLine();
    testThemeDecision();
    testThemeThroughRegistry();
    testScaledGeometry();
    testRealDpi();
    testCom();
    testConsole();
    testProgramIcon();

    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    // 0 only when no check failed.
    return g_failed == 0 ? 0 : 1;
}
