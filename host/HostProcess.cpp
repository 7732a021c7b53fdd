#include "HostProcess.h"

#include <QWidget>

#ifdef Q_OS_WIN
#include "windows/WindowsHost.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#endif

namespace talvo::host {

#ifdef Q_OS_WIN
namespace {
// Re-applies the title-bar theme when Windows reports a colourization change.
class ColorizationFilter : public QAbstractNativeEventFilter
{
public:
    explicit ColorizationFilter(QWidget* window)
        : m_window(window)
    {
    }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType == "windows_generic_MSG") {
            const MSG* msg = static_cast<const MSG*>(message);
            windows::handleColorizationChange(reinterpret_cast<HWND>(m_window->winId()), msg->message);
        }
        return false;
    }

private:
    QWidget* m_window;
};
} // namespace

static bool g_comInitialized = false;

void HostProcess::prepare()
{
    windows::attachConsole();
    g_comInitialized = windows::initializeCom();
}

std::vector<std::string> HostProcess::arguments(int, char**)
{
    // Qt's argv is in the local code page on Windows; the wide command line is the true one.
    return windows::utf8Arguments();
}

void HostProcess::followSystemTheme(QWidget* window)
{
    windows::applyTitleBarTheme(reinterpret_cast<HWND>(window->winId()));
    static ColorizationFilter* filter = nullptr;
    if (!filter) {
        filter = new ColorizationFilter(window);
        QCoreApplication::instance()->installNativeEventFilter(filter);
    }
}

void HostProcess::applyProgramIcon(QWidget* window)
{
    // Qt looks for an icon named IDI_ICON1; the program's icon is resource 101, so it is handed over here, at the
    // sizes of the title bar and of the taskbar.
    QIcon icon;
    for (const int size : {windows::smallIconSize(), windows::largeIconSize()}) {
        if (HICON handle = windows::loadProgramIcon(size)) {
            icon.addPixmap(QPixmap::fromImage(QImage::fromHICON(handle)));
            DestroyIcon(handle);
        }
    }
    if (!icon.isNull()) {
        window->setWindowIcon(icon);
    }
}

void HostProcess::release()
{
    if (g_comInitialized) {
        windows::uninitializeCom();
    }
}
#else
void HostProcess::prepare()
{
}

std::vector<std::string> HostProcess::arguments(int argc, char** argv)
{
    // Elsewhere the arguments already arrive as UTF-8 bytes.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

void HostProcess::followSystemTheme(QWidget*)
{
}

void HostProcess::applyProgramIcon(QWidget*)
{
}

void HostProcess::release()
{
}
#endif

} // namespace talvo::host
