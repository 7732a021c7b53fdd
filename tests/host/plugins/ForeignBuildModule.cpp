// A platform library as another build of the program would leave it in data/: the creation functions that the
// host resolves, but the build's answer is not the program's. The host must not call them.
#include "platform/PlatformModule.h"

#include <QStringList>

#include <cstdlib>
#include <memory>

extern "C" {
Q_DECL_EXPORT const char* talvo_platform_module_abi()
{
    return TALVO_PLATFORM_MODULE_ABI;
}
Q_DECL_EXPORT void* talvo_create_printing()
{
    std::abort();
}
Q_DECL_EXPORT void* talvo_create_camera_scanner()
{
    std::abort();
}
Q_DECL_EXPORT void* talvo_create_geolocation(const QStringList&, std::shared_ptr<void>)
{
    std::abort();
}
}
