/*
 * Always reports printing as unavailable; it overrides nothing else.
 */
#include "NoPrinting.h"

namespace talvo {

bool NoPrinting::isAvailable()
{
    return false;
}

} // namespace talvo
