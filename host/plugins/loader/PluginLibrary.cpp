#include "PluginLibrary.h"

#include "platform/PlatformModule.h"

#include <QCoreApplication>
#include <QDir>

namespace talvo {

PluginLibrary::PluginLibrary(QString path)
{
    m_library.setFileName(path);
}

QString PluginLibrary::inDataFolder(const QString& fileName)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/") + fileName);
}

bool PluginLibrary::load()
{
    if (m_state == 0) {
        bool usable = m_library.load();
        if (!usable) {
            qWarning("platform library not available: %s", qPrintable(m_library.errorString()));
        } else if (!isOwnPlatformModule(m_library)) {
            // Left loaded: its own start-up code has run, and taking it down again is no safer than keeping it.
            qWarning("%s is not of this build of the program", qPrintable(m_library.fileName()));
            usable = false;
        }
        m_state = usable ? 1 : 2;
    }
    return m_state == 1;
}

} // namespace talvo
