// Signs the manager in against a running service and keeps the session in the real secure store, so that
// the program started afterwards under the same keyring opens straight on the dashboard.
//     bench_dashboard_session http://127.0.0.1:PORT/api/v1
// With --sign-out instead, it ends the stored session again.
//     bench_dashboard_session --sign-out

#include "plugins/securestore/KeychainSecureStore.h"
#include "session/SessionService.h"
#include "session/SessionStore.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <cstdio>

using namespace talvo;

namespace {

QCoro::Task<int> signIn(QString baseUrl)
{
    auto store = std::make_shared<SessionStore>(std::make_shared<KeychainSecureStore>(), Clock::system(),
                                                [](QString) -> QCoro::Task<void> { co_return; });
    SessionService sessions(baseUrl, store);
    try {
        const UserSession session =
            co_await sessions.signIn(QStringLiteral("Rafidain@2025"), QStringLiteral("07701234567"));
        std::printf("signed in as %s\n", qPrintable(session.name));
        co_return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sign-in failed: %s\n", e.what());
        co_return 1;
    }
}

// Ends the stored session as a sign-out would, without asking the service.
QCoro::Task<int> signOut()
{
    auto store = std::make_shared<SessionStore>(std::make_shared<KeychainSecureStore>(), Clock::system(),
                                                [](QString) -> QCoro::Task<void> { co_return; });
    try {
        const std::optional<QString> token = co_await store->readToken();
        co_await store->clearStoredSession(token.value_or(QString()));
        co_return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sign-out failed: %s\n", e.what());
        co_return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s API_BASE | --sign-out\n", argv[0]);
        return 2;
    }
    if (QByteArray(argv[1]) == "--sign-out") {
        return QCoro::waitFor(signOut());
    }
    return QCoro::waitFor(signIn(QString::fromLocal8Bit(argv[1])));
}
