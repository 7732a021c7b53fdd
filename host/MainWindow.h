#pragma once

#include "platform/PlatformServices.h"

#include <QLibrary>
#include <QWidget>

#include <string>
#include <vector>

namespace talvo::host {

// The one native window: it registers the platform services, loads the application library and shows
// itself only once the application has drawn its first frame.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char* title = "Talvo Pharma Warehouse";

    MainWindow();
    ~MainWindow() override;

    // False when the application library is missing or cannot start; the window then stays hidden.
    bool create(const std::vector<std::string>& arguments);
    QWidget* view() const { return m_view; }
    const PlatformServices& platform() const { return m_platform; }

signals:
    void firstFrameShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // With TALVO_PRINT_STARTUP_MS set, the time since process start of the first frame and of the first
    // painting of the sign-in screen, or of the dashboard's content, go to standard error (the start-up and
    // dashboard benchmarks read them).
    void reportStartupTimes();

    void registerPlatformServices(const std::vector<std::string>& arguments);
    void onFirstFrameReady();

    QWidget* m_view;
    PlatformServices m_platform;
    QLibrary m_library;
    std::vector<std::string> m_arguments;
    std::vector<const char*> m_argv;
    bool m_shown = false;
    bool m_watchSignInPaint = false;
    bool m_watchDashboardPaint = false;
    bool m_watchDashboardFrame = false;
};

} // namespace talvo::host
