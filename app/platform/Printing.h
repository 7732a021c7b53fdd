#pragma once

namespace talvo {

// Printing of the platform; registered for completeness, no screen prints yet.
class Printing
{
public:
    virtual ~Printing() = default;
    virtual bool isAvailable() = 0;
};

} // namespace talvo
