#include "ComApartment.h"

#include <objbase.h>

namespace talvo::host::windows {

bool initializeCom()
{
    // S_FALSE (already a single-threaded apartment) also counts once and must be balanced.
    return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

void uninitializeCom()
{
    CoUninitialize();
}

} // namespace talvo::host::windows
