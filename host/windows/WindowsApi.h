#pragma once

// <windows.h> for the public headers: without NOMINMAX its min and max macros would break std::numeric_limits<>::max()
// and std::min in the Qt headers the host includes afterwards.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
