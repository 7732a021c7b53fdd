#include "HostProcess.h"
#include "MainWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    using namespace talvo::host;
    HostProcess::prepare();
    // Taken before Qt sees argv: Qt removes the options it recognises, the application gets them all.
    const std::vector<std::string> arguments = HostProcess::arguments(argc, argv);

    QApplication application(argc, argv);
    int exitCode = 1;
    {
        MainWindow window;
        if (window.create(arguments)) {
            application.exec();
            exitCode = 0;
        }
    }
    HostProcess::release();
    return exitCode;
}
