#pragma once

namespace talvo::host::windows {

enum class ConsoleAttachment {
    None,   // started from Explorer without a debugger: no console at all
    Parent, // the console of the process that started the program (a command prompt)
    New,    // a console of its own, created because a debugger is attached
};

// A GUI program starts without a console, so its diagnostic output would go nowhere. Attaches to the parent's console,
// or creates one when a debugger is attached, and points standard output and standard error at it unless they were
// already redirected (to a file or a pipe) by whoever started the program.
ConsoleAttachment attachConsole();

} // namespace talvo::host::windows
