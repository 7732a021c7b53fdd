#include "DesktopUrlLauncher.h"

#include <QDesktopServices>

namespace talvo {

bool DesktopUrlLauncher::openExternal(const QUrl& url)
{
    // Only web addresses leave the program: an address from the service must not start local programs.
    // The one exception is the system's location settings page, which the location gate opens itself.
    if (url.isValid() && url.scheme() == QLatin1String("ms-settings")) {
        return url.toString() == QLatin1String("ms-settings:privacy-location") && QDesktopServices::openUrl(url);
    }
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace talvo
