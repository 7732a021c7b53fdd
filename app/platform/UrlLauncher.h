#pragma once

#include <QUrl>

namespace talvo {

// Opens an address in the external default application (the web browser for http and https).
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    virtual bool openExternal(const QUrl& url) = 0;
};

} // namespace talvo
