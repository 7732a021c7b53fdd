// Compiled into every run-time loaded library (talvo_runtime_module): the build it came from (PlatformModule.h).
#include "platform/PlatformModule.h"

extern "C" Q_DECL_EXPORT const char* talvo_platform_module_abi()
{
    return TALVO_PLATFORM_MODULE_ABI;
}
