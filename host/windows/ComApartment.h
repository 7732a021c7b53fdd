#pragma once

namespace talvo::host::windows {

// Makes the calling thread a single-threaded apartment, which the shell dialogs and the credential store expect on the
// UI thread. Returns false when COM refused (for example the thread already joined the multi-threaded apartment); only
// a successful call may be balanced by uninitializeCom().
bool initializeCom();

// Releases what a successful initializeCom() took, on the same thread.
void uninitializeCom();

} // namespace talvo::host::windows
