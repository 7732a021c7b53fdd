#pragma once

#include <QString>

namespace talvo {

// Whether the operating system lets the program take a precise position, and if not, what to tell the user.
struct LocationPermissionState
{
    bool ok = false;
    QString title;
    QString message;
    // Only the program's page in the system settings can fix it.
    bool needsSettings = false;
};

} // namespace talvo
