// The position sources' library, loaded by the host when the location gate first asks.
#include "GeolocationFactory.h"
#include "plugins/loader/PluginEntryPoints.h"

#include "platform/UrlLauncher.h"

extern "C" Q_DECL_EXPORT talvo::Geolocation* talvo_create_geolocation(const QStringList& arguments,
                                                                      std::shared_ptr<talvo::UrlLauncher> launcher)
{
    return talvo::GeolocationFactory::create(arguments, std::move(launcher)).release();
}
