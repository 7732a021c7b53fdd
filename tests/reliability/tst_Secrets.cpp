// A day at the desk against the demo service (sign-in, the dashboard and orders, an order confirmed, sign-out),
// then a search for the password and the access token in every file the program wrote, in its console output
// and in the service's request log: they may live in the secure store only.

#include "DemoService.h"
#include "offline/ServerCircuitBreaker.h"
#include "platform/PlatformServices.h"
#include "session/SessionStore.h"
#include "shell/AppRoot.h"
#include "shell/HomeShell.h"
#include "support/FakeConnectivity.h"
#include "support/FakeGeolocation.h"
#include "support/FakeSecureStore.h"
#include "support/ProgramRun.h"
#include "ui/PageStack.h"
#include "ui/Theme.h"
#include "warehouse/dashboard/DashboardScreen.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/orders/OrderLine.h"
#include "warehouse/orders/OrdersScreen.h"

#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;
using demo::test::Json;
using Screen = AppRoot::Screen;

namespace {

QStringList consoleLines;
QtMessageHandler previousHandler = nullptr;

void keepConsoleLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    consoleLines.append(message);
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

// The forms in which a secret could sit in a file: as typed, and base64 as the offline cache keeps bodies.
QList<QByteArray> formsOf(const QByteArray& secret)
{
    return {secret, secret.toBase64(), secret.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)};
}

// "path: form" for every file under root that holds a form of a secret.
QStringList filesHolding(const QString& root, const QList<QByteArray>& secrets, int* filesSeen)
{
    QStringList found;
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        ++*filesSeen;
        const QByteArray bytes = file.readAll();
        for (const QByteArray& secret : secrets) {
            for (const QByteArray& form : formsOf(secret)) {
                if (bytes.contains(form)) {
                    found.append(path);
                }
            }
        }
    }
    return found;
}

} // namespace

class TestSecrets : public QObject
{
    Q_OBJECT

private:
    DemoService m_demo;
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // The service starts first, with the real environment; everything the program writes from here on goes
        // below one private home.
        QVERIFY(m_demo.start());
        QVERIFY(m_home.isValid());
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                     "TMPDIR"}) {
            const QString path = m_home.filePath(QString::fromLatin1(variable).toLower());
            QVERIFY(QDir().mkpath(path));
            qputenv(variable, QFile::encodeName(path));
        }
        previousHandler = qInstallMessageHandler(keepConsoleLine);
        ui::Theme::apply(*qApp);
        ServerCircuitBreaker::instance().reset();
    }

    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void aDayLeavesNoSecretBehind()
    {
        const QByteArray password = DemoService::kManagerPassword;
        // The cache goes to its default place below the private home, and sign-out purges it there.
        ProgramRun run(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_demo.apiPort()), ProgramRun::CachePurge::real);
        const std::shared_ptr<FakeSecureStore> secure = run.secure;
        auto root = run.start();
        // The manager's warehouse has a verified location: the location gate opens the workplace.
        HomeShell* shell = ProgramRun::signInToWorkplace(*root, QString::fromLatin1(DemoService::kManagerPhone),
                                                         QString::fromLatin1(password));
        QVERIFY(shell);
        const QByteArray token = secure->value(SessionStore::tokenKey).value_or(QString()).toUtf8();
        QVERIFY(token.size() >= 16);
        // The tabs behind the dashboard are built right after its first frame.
        QTRY_VERIFY(shell->hasAllTabs());
        auto* orders = shell->findChild<OrdersScreen*>();
        QVERIFY(orders);
        QTRY_VERIFY_WITH_TIMEOUT(shell->dashboard()->snapshot().has_value() && !shell->dashboard()->isLoading(),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!orders->isLoading() && !orders->orders().isEmpty(), 10000);

        // One submitted order confirmed with what the stock allows.
        qint64 submitted = 0;
        for (const OrderSummary& order : orders->orders()) {
            if (order.status == QLatin1String("submitted")) {
                submitted = order.id;
                break;
            }
        }
        QVERIFY2(submitted != 0, "the first page of orders holds no submitted order");
        shell->selectTab(HomeShell::orders);
        orders->openOrder(submitted);
        auto* page = qobject_cast<OrderFulfilmentScreen*>(ui::PageStack::top(orders));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->order().has_value() && !page->isBusy(), 10000);
        for (const OrderLine& line : page->lines()) {
            auto* input = page->findChild<QLineEdit*>(QStringLiteral("quantity_%1").arg(line.id));
            QVERIFY(input);
            input->setText(QString::number(qMax<qint64>(qMin(line.requestedQuantity, line.availableStock), 0)));
        }
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("actionButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy() && !page->findChild<QLineEdit*>(), 10000);
        emit page->backRequested();
        QTRY_VERIFY_WITH_TIMEOUT(!ui::PageStack::top(orders) && !orders->isLoading(), 10000);

        // Mid-day, with answers saved to disk.
        int filesSeen = 0;
        QStringList leaks = filesHolding(m_home.path(), {token, password}, &filesSeen);
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('\n'))));
        QVERIFY2(filesSeen > 0, "the program saved nothing: the search would prove nothing");

        shell->selectTab(HomeShell::account);
        auto* signOut = shell->findChild<QPushButton*>(QStringLiteral("signOutButton"));
        QVERIFY(signOut);
        QTest::mouseClick(signOut, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(root->screen(), Screen::signIn, 10000);
        QVERIFY(!secure->contains(SessionStore::tokenKey));
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        leaks = filesHolding(m_home.path(), {token, password}, &filesSeen);
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('\n'))));
        for (const QString& line : consoleLines) {
            QVERIFY2(!line.toUtf8().contains(token) && !line.toUtf8().contains(password), qPrintable(line));
        }
        const std::string log = m_demo.control("GET", "/requests").body;
        QVERIFY(log.find("/auth/logout") != std::string::npos);
        QVERIFY(log.find(token.toStdString()) == std::string::npos);
        QVERIFY(log.find(password.toStdString()) == std::string::npos);
    }
};

QTEST_MAIN(TestSecrets)
#include "tst_Secrets.moc"
