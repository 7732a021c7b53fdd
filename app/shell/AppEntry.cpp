#include "alerts/NewWorkAlerts.h"
#include "alerts/TrayAlertSurface.h"
#include "core/ConnectionPool.h"
#include "platform/AppEntryPoint.h"
#include "platform/FileSelection.h"
#include "platform/PlatformServices.h"
#include "platform/Printing.h"
#include "service/ServiceSettings.h"
#include "session/SessionStore.h"
#include "shell/AppRoot.h"
#include "ui/Theme.h"
#include "warehouse/scanning/BarcodeScannerScreen.h"
#include "warehouse/scanning/ScanFeedback.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

// The application library's one exported function: the host calls it once its window exists.
extern "C" Q_DECL_EXPORT int talvo_app_main(talvo::HostContext* host)
{
    using namespace talvo;
    if (!host || !host->view || !host->platform || !qApp) {
        return 1;
    }
    QStringList arguments;
    for (int i = 0; i < host->argc; ++i) {
        arguments.append(QString::fromUtf8(host->argv[i]));
    }
    const ParsedServiceSettings parsed = ServiceSettings::fromArguments(arguments);
    if (!parsed.settings) {
        std::fprintf(stderr, "%s\n", parsed.error.toUtf8().constData());
        return 1;
    }

    // Connections to the service are opened while the theme, the fonts and the session are prepared, so that
    // the first reads do not pay the handshakes inside their time budget.
    ConnectionPool::instance().warm(QUrl(parsed.settings->baseUrl()));
    Printing::install(host->platform->printing);
    FileSelection::install(host->platform->fileSelection);
    ui::Theme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
    qApp->setApplicationDisplayName(QString());

    BarcodeScannerScreen::setCameraScanner(host->platform->cameraScanner);

    AppRootConfig config;
    config.baseUrl = parsed.settings->baseUrl();
    config.platform = host->platform;
    config.versionName = QString::fromUtf8(host->versionName);
    config.buildNumber = QString::fromUtf8(host->buildNumber);
    config.sessionStore = std::make_shared<SessionStore>(host->platform->secureStore);
    auto alerts = std::make_shared<NewWorkAlertsSetup>();
    alerts->surface = [] { return std::make_unique<TrayAlertSurface>(); };
    // The scanner's short beep: the one sound the program has.
    alerts->chime = [] { ScanFeedback::instance().accepted(); };
    config.alerts = alerts;

    auto* root = new AppRoot(config, host->view);
    auto* layout = new QVBoxLayout(host->view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);

    // The first frame is ready once the pending layout requests have been handled; the window shown then is
    // painted as soon as it is exposed. Drawing it off screen beforehand only painted the whole window twice.
    QPointer<AppRoot> guarded(root);
    std::function<void()> firstFrameReady = host->firstFrameReady;
    QTimer::singleShot(0, root, [guarded, firstFrameReady] {
        if (!guarded) {
            return;
        }
        guarded->window()->ensurePolished();
        if (firstFrameReady) {
            firstFrameReady();
        }
    });
    return 0;
}
