/*
 * The desktop UrlLauncher, opening web addresses and the location settings page.
 */
#pragma once

#include "platform/UrlLauncher.h"

namespace talvo {

class DesktopUrlLauncher : public UrlLauncher
{
public:
    bool openExternal(const QUrl& url) override;
};

} // namespace talvo
