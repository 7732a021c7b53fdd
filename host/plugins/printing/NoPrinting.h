#pragma once

#include "platform/Printing.h"

namespace talvo {

// Nothing in the program prints; the service is registered so that the registration order stays whole.
class NoPrinting : public Printing
{
public:
    bool isAvailable() override;
};

} // namespace talvo
