#include "ForegroundNotifier.h"

#include <QGuiApplication>

namespace talvo {

ForegroundNotifier& ForegroundNotifier::instance()
{
    // Lives as long as the application object, which emits what it passes on.
    static ForegroundNotifier* const notifier = new ForegroundNotifier;
    return *notifier;
}

ForegroundNotifier::ForegroundNotifier()
    : QObject(qGuiApp)
{
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                announce();
            }
        });
    }
}

} // namespace talvo
