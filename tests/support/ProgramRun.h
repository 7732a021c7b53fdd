#pragma once

#include "platform/PlatformServices.h"
#include "session/SessionStore.h"
#include "shell/AppRoot.h"
#include "shell/HomeShell.h"
#include "support/FakeConnectivity.h"
#include "support/FakeGeolocation.h"
#include "support/FakeSecureStore.h"

#include <QDir>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace talvo::test {

// One run of the whole program as the entry point assembles it: its own secure store, session store, platform
// and root, against a service at baseUrl. Location is allowed and on, so the gate lets a verified warehouse
// through; connectivity says ethernet.
struct ProgramRun
{
    enum class CachePurge {
        // Sign-out and a new sign-in leave the cache files alone; the cache lives in a directory of the run's own.
        none,
        // The session store's own purge, which works on the cache's default place (below the test-mode home, or a
        // home the test made): the cache lives there too, emptied when the run starts in test mode.
        real,
    };

    // A secure store given is what an earlier run of the program left: the next start restores from it.
    explicit ProgramRun(const QString& baseUrl, CachePurge purge = CachePurge::none,
                        std::shared_ptr<FakeSecureStore> keptSecureStore = nullptr)
        : secure(keptSecureStore ? std::move(keptSecureStore) : std::make_shared<FakeSecureStore>())
    {
        if (purge == CachePurge::real) {
            store = std::make_shared<SessionStore>(secure);
            // Only a test-mode or private home is emptied, never a person's own cache.
            if (QStandardPaths::isTestModeEnabled()) {
                QDir(defaultCacheDirectory()).removeRecursively();
            }
        } else {
            store = std::make_shared<SessionStore>(secure, Clock::system(),
                                                   [](QString) -> QCoro::Task<void> { co_return; });
            config.cacheDirectory = cache.path();
        }
        platform.secureStore = secure;
        platform.connectivity = std::make_shared<FakeConnectivity>();
        platform.geolocation = std::make_shared<FakeGeolocation>();
        config.baseUrl = baseUrl;
        config.platform = &platform;
        config.versionName = QStringLiteral("2.5.0");
        config.buildNumber = QStringLiteral("30");
        config.sessionStore = store;
    }

    // Where the cache of this run keeps its records.
    QString cacheDirectory() const
    {
        return config.cacheDirectory ? *config.cacheDirectory : defaultCacheDirectory();
    }

    static QString defaultCacheDirectory()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
               QStringLiteral("/talvo_offline_read");
    }

    // The root, shown at the size of a desktop window.
    std::unique_ptr<AppRoot> start(QSize size = QSize(1440, 900))
    {
        auto root = std::make_unique<AppRoot>(config);
        root->resize(size);
        root->show();
        return root;
    }

    // Signs in through the sign-in screen as a user would; the root moves on by itself.
    static void signInThroughScreen(AppRoot& root, const QString& phone, const QString& password)
    {
        QTRY_COMPARE_WITH_TIMEOUT(root.screen(), AppRoot::Screen::signIn, 10000);
        root.currentScreen()->findChild<QLineEdit*>(QStringLiteral("phoneField"))->setText(phone);
        auto* field = root.currentScreen()->findChild<QLineEdit*>(QStringLiteral("passwordField"));
        field->setText(password);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Signs in and waits for the workplace behind the location gate; nothing when it did not open.
    static HomeShell* signInToWorkplace(AppRoot& root, const QString& phone, const QString& password)
    {
        signInThroughScreen(root, phone, password);
        [&root] { QTRY_COMPARE_WITH_TIMEOUT(root.screen(), AppRoot::Screen::signedIn, 15000); }();
        [&root] { QTRY_VERIFY_WITH_TIMEOUT(root.findChild<HomeShell*>(), 10000); }();
        return root.screen() == AppRoot::Screen::signedIn ? root.findChild<HomeShell*>() : nullptr;
    }

    std::shared_ptr<FakeSecureStore> secure;
    std::shared_ptr<SessionStore> store;
    PlatformServices platform;
    QTemporaryDir cache;
    AppRootConfig config;
};

} // namespace talvo::test
