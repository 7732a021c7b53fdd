#include "ui/BusyButton.h"
#include "ui/PageFrame.h"
#include "ui/PageStack.h"
#include "support/TaskOutcome.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"

#include <QApplication>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace talvo::ui;

class TestUiPieces : public QObject
{
    Q_OBJECT

private slots:
    void themeIsArabicRightToLeftWithEmbeddedFont()
    {
        Theme::apply(*qApp);
        QCOMPARE(qApp->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(QLocale().language(), QLocale::Arabic);
        QVERIFY(QFontDatabase::families().contains(QString::fromLatin1(Theme::fontFamily)));
        QCOMPARE(qApp->font().family(), QString::fromLatin1(Theme::fontFamily));
    }

    void transientMessageSitsAtTheBottomForFourSecondsAndIsReplaced()
    {
        QWidget window;
        window.resize(1440, 900);
        auto* child = new QWidget(&window);
        window.show();
        TransientMessage::show(child, QStringLiteral("تمت العملية"));
        TransientMessage* message = TransientMessage::current(child);
        QVERIFY(message);
        QVERIFY(message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("تمت العملية"));
        QVERIFY(message->geometry().bottom() > 800);
        TransientMessage::show(&window, QStringLiteral("رسالة أحدث"));
        QCOMPARE(window.findChildren<TransientMessage*>().size(), 1);
        QCOMPARE(message->text(), QStringLiteral("رسالة أحدث"));
        QTRY_VERIFY_WITH_TIMEOUT(!message->isVisible(), TransientMessage::durationMs + 1000);
    }

    void busyButtonSwapsLabelAndRefusesClicks()
    {
        BusyButton button(QStringLiteral("تسجيل الدخول"), QStringLiteral("جارٍ الدخول..."));
        QSignalSpy clicks(&button, &QPushButton::clicked);
        button.setBusy(true);
        QCOMPARE(button.text(), QStringLiteral("جارٍ الدخول..."));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 0);
        button.setBusy(false);
        QCOMPARE(button.text(), QStringLiteral("تسجيل الدخول"));
        QVERIFY(button.isEnabled());
    }

    void pageFrameBackByButtonAndEscape()
    {
        PageFrame page(QStringLiteral("العروض"));
        page.show();
        QSignalSpy back(&page, &PageFrame::backRequested);
        QTest::mouseClick(page.findChild<QToolButton*>(QStringLiteral("backButton")), Qt::LeftButton);
        QTest::keyClick(&page, Qt::Key_Escape);
        QCOMPARE(back.count(), 2);
    }

    void pagesCoverTheWindowAndCloseNewestFirst()
    {
        QWidget window;
        window.resize(1440, 900);
        auto* content = new QWidget(&window);
        window.show();
        auto* order = new PageFrame(QStringLiteral("الطلب"));
        auto* lines = new PageFrame(QStringLiteral("المواد"));
        QPointer<PageFrame> first(order);
        QPointer<PageFrame> second(lines);
        PageStack::push(content, order);
        PageStack::push(content, lines);
        QCOMPARE(order->geometry(), window.rect());
        QCOMPARE(PageStack::top(content), lines);
        window.resize(1000, 700);
        QCOMPARE(lines->geometry(), window.rect());
        QTest::keyClick(lines, Qt::Key_Escape);
        QTRY_VERIFY(!second);
        QCOMPARE(PageStack::top(content), order);
        PageStack::pop(content);
        QTRY_VERIFY(!first);
        QCOMPARE(PageStack::top(content), nullptr);
    }

    void pushAndWaitEndsWhenThePageCloses()
    {
        QWidget window;
        window.show();
        auto* page = new PageFrame(QStringLiteral("العروض"));
        QTimer::singleShot(50, page, [page] { emit page->backRequested(); });
        const auto outcome = talvo::test::runTask(PageStack::pushAndWait(&window, page));
        QVERIFY(outcome.ok());
    }
};

QTEST_MAIN(TestUiPieces)
#include "tst_UiPieces.moc"
