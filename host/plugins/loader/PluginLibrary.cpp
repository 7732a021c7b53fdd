#include "PluginLibrary.h"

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
        const bool loaded = m_library.load();
        if (!loaded) {
            qWarning("platform library not available: %s", qPrintable(m_library.errorString()));
        }
        m_state = loaded ? 1 : 2;
    }
    return m_state == 1;
}

} // namespace talvo
