#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace talvo {

class CameraBarcodeScanner;
class ConnectivityService;
class FileSelection;
class Geolocation;
class Printing;
class PushMessaging;
class SecureStore;
class UrlLauncher;

// The platform services that the host registers for the application, remembered in registration order.
// The host owns them for the whole run; the application only reaches them through this object.
class PlatformServices
{
public:
    std::shared_ptr<ConnectivityService> connectivity;
    std::shared_ptr<FileSelection> fileSelection;
    std::shared_ptr<PushMessaging> pushMessaging;
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<Geolocation> geolocation;
    std::shared_ptr<Printing> printing;
    std::shared_ptr<UrlLauncher> urlLauncher;
    std::shared_ptr<CameraBarcodeScanner> cameraScanner;

    // Role names in the order the host registered them.
    QStringList registrationOrder;

    template <typename Service>
    void add(const QString& role, std::shared_ptr<Service>& slot, std::shared_ptr<Service> service)
    {
        slot = std::move(service);
        registrationOrder.append(role);
    }
};

} // namespace talvo
