/*
 * Turns the process's UTF-16 command line into UTF-8 arguments: splitCommandLine cuts it as
 * Windows programs do, utf8ArgumentsFrom drops the program path and converts each item through
 * utf8FromUtf16, and utf8Arguments chains both on GetCommandLineW.
 */
#include "CommandLineArguments.h"

#include <windows.h>

#include <shellapi.h>

#include <climits>

namespace talvo::host::windows {

std::optional<std::string> utf8FromUtf16(std::wstring_view text)
{
    // A zero length would make the size query below return 0, which counts as failure, so the
    // empty text is answered here.
    if (text.empty())
        return std::string();
    // WideCharToMultiByte takes an int length, so a longer text cannot be passed at all and is
    // refused.
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    const int length = static_cast<int>(text.size());
    // Without WC_ERR_INVALID_CHARS a lone surrogate would silently turn into U+FFFD and reach the application as a
    // different text than the user typed.
    const int needed =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return std::nullopt;
    // Sized exactly from the first call; the length is explicit, so neither call writes a
    // terminating zero.
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    const int written =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, utf8.data(), needed, nullptr, nullptr);
    if (written != needed)
        return std::nullopt;
    return utf8;
}

std::vector<std::wstring> splitCommandLine(const std::wstring& commandLine)
{
    std::vector<std::wstring> items;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &count);
    if (!argv)
        return items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        items.emplace_back(argv[i]);
    // CommandLineToArgvW hands back one allocated block, released with LocalFree only after every
    // string has been copied out.
    LocalFree(argv);
    return items;
}

std::vector<std::string> utf8ArgumentsFrom(const std::vector<std::wstring>& argv)
{
    std::vector<std::string> arguments;
    // Fewer than two items means no arguments, and also keeps argv.size() - 1 below from wrapping
    // around.
    if (argv.size() < 2)
        return arguments;
    arguments.reserve(argv.size() - 1);
    for (std::size_t i = 1; i < argv.size(); ++i)
        arguments.push_back(utf8FromUtf16(argv[i]).value_or(std::string()));
    return arguments;
}

std::vector<std::string> utf8Arguments()
{
    return utf8ArgumentsFrom(splitCommandLine(GetCommandLineW()));
}

} // namespace talvo::host::windows
