#include "HostProcess.h"
#include "MainWindow.h"
#include "plugins/securestore/KeychainSecureStore.h"
#include "session/SessionStore.h"

#include <QApplication>

int main(int argc, char** argv)
{
    using namespace talvo;
    using namespace talvo::host;
    HostProcess::prepare();
    // Taken before Qt sees argv: Qt removes the options it recognises, the application gets them all.
    const std::vector<std::string> arguments = HostProcess::arguments(argc, argv);

    QApplication application(argc, argv);
    // The stored session's keys are read on the keychain thread while the window and the application library load;
    // the start-up check then takes the answers instead of waiting for one round trip after the other.
    KeychainSecureStore::readAhead(SessionStore::startupReads());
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
