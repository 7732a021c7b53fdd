#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::host::windows {

// The UTF-8 form of a UTF-16 text, or nothing when the text holds an unpaired surrogate.
std::optional<std::string> utf8FromUtf16(std::wstring_view text);

// Splits a command line the way Windows programs do (CommandLineToArgvW); the first item is the program path.
std::vector<std::wstring> splitCommandLine(const std::wstring& commandLine);

// The arguments handed to the application: the program path is dropped and each remaining argument becomes UTF-8;
// an argument that cannot be converted becomes the empty text, so positions stay as the user typed them.
std::vector<std::string> utf8ArgumentsFrom(const std::vector<std::wstring>& argv);

// utf8ArgumentsFrom() applied to this process's own command line.
std::vector<std::string> utf8Arguments();

} // namespace talvo::host::windows
