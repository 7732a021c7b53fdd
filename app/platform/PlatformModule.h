#pragma once

#include <QLibrary>

#include <cstring>

// Every library the program loads at run time from its data folder (talvo_runtime_module) exports this function.
// It answers the build the library came from: the program's version, the Qt and the compiler it was built with,
// and the revision of the services' interfaces. C++ types cross between the program and such a library, so the
// program uses a library only when that answer is its own, never one left behind by another version.
#define TALVO_PLATFORM_MODULE_ABI_SYMBOL "talvo_platform_module_abi"

extern "C" {
using TalvoPlatformModuleAbi = const char* (*)();
}

#ifndef TALVO_PLATFORM_MODULE_ABI
#error "TALVO_PLATFORM_MODULE_ABI comes from talvo_platform_module_abi() in cmake/Talvo.cmake"
#endif

namespace talvo {

// Whether the loaded library was built together with this program.
inline bool isOwnPlatformModule(QLibrary& library)
{
    const auto abi = reinterpret_cast<TalvoPlatformModuleAbi>(library.resolve(TALVO_PLATFORM_MODULE_ABI_SYMBOL));
    return abi && std::strcmp(abi(), TALVO_PLATFORM_MODULE_ABI) == 0;
}

} // namespace talvo
