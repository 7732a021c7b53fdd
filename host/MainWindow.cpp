/*
 * Hosts the application library in a Qt window. The constructor lays out an empty view, and create
 * loads the library, registers the platform services, fills a HostContext with the arguments, view
 * and services, then calls the library's entry point. The library later calls back through
 * firstFrameReady to get the window shown, once. When TALVO_PRINT_STARTUP_MS is set, an
 * application-wide event filter prints timing lines to standard error. The destructor frees the
 * view and the context.
 */
#include "MainWindow.h"

#include "HostProcess.h"
#include "platform/AppEntryPoint.h"

#include "DesktopPushMessaging.h"
#include "DesktopUrlLauncher.h"
#include "DialogFileSelection.h"
#include "NetworkConnectivity.h"
#include "LazyCameraBarcodeScanner.h"
#include "LazyGeolocation.h"
#include "LazyPrinting.h"
#include "plugins/securestore/KeychainSecureStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#ifdef Q_OS_LINUX
#include <ctime>
#include <unistd.h>
#endif

namespace talvo::host {

namespace {
// Created in create and deleted in the destructor; it sits at namespace scope so the pointer
// handed to the library stays valid between the two.
HostContext* g_context = nullptr;

// Started with the static objects: a fallback that misses only the loader's share of the start.
const QElapsedTimer g_sinceStaticInit = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
}();

// Milliseconds since the process began: from /proc on Linux, otherwise from the static timer.
double millisecondsSinceProcessStart()
{
#ifdef Q_OS_LINUX
    // Field 22 of /proc/self/stat is the start in clock ticks since boot, on the clock CLOCK_BOOTTIME reads.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // The command name in parentheses may contain spaces, so splitting starts after the last
        // ')' and the space after it; the first piece is then field 3, which puts field 22 at
        // index 19.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        timespec now{};
        if (fields.size() > 19 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
            // Clock ticks converted to milliseconds; for example, 12345 ticks at 100 ticks per
            // second give 123450 ms since boot.
            const double startMs = fields[19].toDouble() * 1000.0 / double(sysconf(_SC_CLK_TCK));
            return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - startMs;
        }
    }
#endif
    // Reached off Linux, or when /proc cannot be read or parsed.
    return double(g_sinceStaticInit.nsecsElapsed()) / 1e6;
}

void printStartupTime(const char* moment)
{
    // Flushed at once so a reader of standard error sees each line when it happens.
    std::fprintf(stderr, "talvo-startup %s %.1f ms\n", moment, millisecondsSinceProcessStart());
    std::fflush(stderr);
}
} // namespace

MainWindow::MainWindow() : m_view(new QWidget(this))
{
    setWindowTitle(QString::fromLatin1(title));
    // main owns the window as a local object, so closing it must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setObjectName(QStringLiteral("applicationView"));
    // Logical pixels: Qt scales them by the DPI of the monitor the window opens on.
    move(10, 10);
    resize(1440, 900);
    HostProcess::applyProgramIcon(this);
    // Timing is wired up only when the environment variable is set.
    if (qEnvironmentVariableIsSet("TALVO_PRINT_STARTUP_MS")) {
        reportStartupTimes();
    }
}

void MainWindow::reportStartupTimes()
{
    // Prints once onFirstFrameReady emits firstFrameShown.
    connect(this, &MainWindow::firstFrameShown, this, [] { printStartupTime("first-frame"); });
    m_watchSignInPaint = true;
    m_watchDashboardPaint = true;
    m_watchDashboardFrame = true;
    // Installed on the application, so it sees paint events of every object, including the
    // library's widgets found by object name.
    QCoreApplication::instance()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Paints before the window is shown are ignored.
    if (event->type() == QEvent::Paint && m_shown) {
        // Whichever comes first ends the watch: a start that shows the sign-in screen and a start with a
        // stored session are measured separately.
        if (m_watchSignInPaint && watched->objectName() == QLatin1String("signInScreen")) {
            m_watchSignInPaint = false;
            m_watchDashboardPaint = false;
            printStartupTime("sign-in-screen");
        } else if (m_watchDashboardFrame && watched->objectName() == QLatin1String("dashboardScreen")) {
            // The workplace's first frame: the dashboard is painted, its content may still be loading.
            m_watchDashboardFrame = false;
            printStartupTime("dashboard-first-frame");
        } else if (m_watchDashboardPaint && watched->objectName() == QLatin1String("dashboardContent")) {
            m_watchSignInPaint = false;
            m_watchDashboardPaint = false;
            printStartupTime("dashboard-content");
        }
        // Only the sign-in and dashboard-content watches keep the filter installed; a dashboard
        // frame paint after the removal is no longer reported.
        if (!m_watchSignInPaint && !m_watchDashboardPaint) {
            QCoreApplication::instance()->removeEventFilter(this);
        }
    }
    // Always defers to the base class, so the event still reaches its target.
    return QWidget::eventFilter(watched, event);
}

MainWindow::~MainWindow()
{
    // The application's widgets come from the library; they go before the library could.
    delete m_view;
    m_view = nullptr;
    // Freed after the view; the library must not use the context after this.
    delete g_context;
    g_context = nullptr;
}

// Each service goes into its field of m_platform under a name; geolocation, printing and the
// scanner are given the path of a shared object in the data folder.
void MainWindow::registerPlatformServices(const std::vector<std::string>& arguments)
{
    // The position source opens the system's location page through the same launcher the program uses.
    const auto launcher = std::make_shared<DesktopUrlLauncher>();
    // Only the geolocation source receives the arguments.
    QStringList argumentTexts;
    for (const std::string& argument : arguments) {
        argumentTexts.append(QString::fromStdString(argument));
    }
    m_platform.add(QStringLiteral("connectivity"), m_platform.connectivity,
                   std::shared_ptr<ConnectivityService>(std::make_shared<NetworkConnectivity>()));
    m_platform.add(QStringLiteral("file_selection"), m_platform.fileSelection,
                   std::shared_ptr<FileSelection>(std::make_shared<DialogFileSelection>()));
    m_platform.add(QStringLiteral("push_messaging"), m_platform.pushMessaging,
                   std::shared_ptr<PushMessaging>(std::make_shared<DesktopPushMessaging>()));
    m_platform.add(QStringLiteral("secure_storage"), m_platform.secureStore,
                   std::shared_ptr<SecureStore>(std::make_shared<KeychainSecureStore>()));
    m_platform.add(QStringLiteral("geolocation"), m_platform.geolocation,
                   std::shared_ptr<Geolocation>(std::make_shared<LazyGeolocation>(
                       PluginLibrary::inDataFolder(QStringLiteral("geolocation.so")), argumentTexts, launcher)));
    m_platform.add(QStringLiteral("printing"), m_platform.printing,
                   std::shared_ptr<Printing>(std::make_shared<LazyPrinting>(
                       PluginLibrary::inDataFolder(QStringLiteral("printing.so")))));
    // The same launcher object the geolocation source holds.
    m_platform.add(QStringLiteral("url_launcher"), m_platform.urlLauncher,
                   std::shared_ptr<UrlLauncher>(launcher));
    m_platform.add(QStringLiteral("camera_barcode_scanner"), m_platform.cameraScanner,
                   std::shared_ptr<CameraBarcodeScanner>(std::make_shared<LazyCameraBarcodeScanner>(
                       PluginLibrary::inDataFolder(QStringLiteral("scanner.so")))));
}

bool MainWindow::create(const std::vector<std::string>& arguments)
{
    const QString libraryPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TALVO_APP_LIBRARY));
    m_library.setFileName(libraryPath);
    // All symbols are resolved at load time, so an unresolved symbol makes load fail here rather
    // than at a later call.
    m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!m_library.load()) {
        qWarning("cannot load the application library: %s", qPrintable(m_library.errorString()));
        return false;
    }
    auto entry = reinterpret_cast<TalvoAppMainFunction>(m_library.resolve(TALVO_APP_MAIN_SYMBOL));
    if (!entry) {
        qWarning("the application library has no entry point: %s", qPrintable(m_library.errorString()));
        return false;
    }
    // Done only once the entry point is known, and before it runs, since the library receives
    // m_platform through the context.
    registerPlatformServices(arguments);

    // Kept as a member so the c_str pointers in m_argv stay valid as long as the window does; argc
    // carries the count and no null entry is added.
    m_arguments = arguments;
    m_argv.clear();
    for (const std::string& argument : m_arguments) {
        m_argv.push_back(argument.c_str());
    }
    g_context = new HostContext;
    g_context->argc = int(m_argv.size());
    g_context->argv = m_argv.data();
    g_context->view = m_view;
    g_context->platform = &m_platform;
    g_context->versionName = TALVO_VERSION_NAME;
    g_context->buildNumber = TALVO_BUILD_NUMBER;
    // Captures this; the library calls it when its first frame is ready.
    g_context->firstFrameReady = [this] { onFirstFrameReady(); };
    // Only an entry point returning 0 counts as a successful start.
    return entry(g_context) == 0;
}

void MainWindow::onFirstFrameReady()
{
    // Later calls do nothing, so the window is shown and the signal emitted at most once.
    if (m_shown) {
        return;
    }
    m_shown = true;
    // Theme applied before show, while the window is still hidden.
    HostProcess::followSystemTheme(this);
    show();
    m_view->setFocus();
    update();
    emit firstFrameShown();
}

} // namespace talvo::host
