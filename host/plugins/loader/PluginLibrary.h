#pragma once

#include <QLibrary>
#include <QString>

#include <atomic>
#include <memory>

namespace talvo {

// A platform service kept in a library of its own in the data folder beside the application library, loaded the
// first time the program uses the service: a run that never prints or scans does not load and relocate what
// those need. A library that is missing, is not one of ours or comes from another build of the program (its
// talvo_platform_module_abi answer differs) leaves the service unavailable, never a crash.
class PluginLibrary
{
public:
    explicit PluginLibrary(QString path);

    // "<folder of the program>/data/<fileName>".
    static QString inDataFolder(const QString& fileName);

    // Loads the library once; later calls answer the first outcome. May run on another thread than create(), but
    // not at the same time.
    bool load();
    // The service made by the library's creation function, or nothing when the library or the function is missing.
    template <typename Service, typename Create, typename... Arguments>
    std::unique_ptr<Service> create(const char* symbol, Arguments&&... arguments)
    {
        if (!load()) {
            return nullptr;
        }
        const auto function = reinterpret_cast<Create>(m_library.resolve(symbol));
        if (!function) {
            qWarning("%s has no %s", qPrintable(m_library.fileName()), symbol);
            return nullptr;
        }
        return std::unique_ptr<Service>(function(std::forward<Arguments>(arguments)...));
    }

private:
    QLibrary m_library;
    std::atomic<int> m_state{0}; // 0 not tried, 1 loaded, 2 failed
};

} // namespace talvo
