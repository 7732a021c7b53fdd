/*
 * Checks the shared widgets one at a time inside a real QApplication: the theme's right-to-left
 * Arabic setup and font, transient messages, busy buttons, page frames and the stack that lays
 * them over a window, card buttons, confirmation dialogs, the next-page trigger of a scrolled
 * list, and how service times become local text. Each slot builds its own widgets, either on the
 * stack or under a local window, and destroys them on return. What carries over between slots is
 * application-wide: the theme, which two slots apply again, and what Confirm::answerNext and
 * useBaghdadTime set.
 */
#include "ui/Bidi.h"
#include "ui/BusyButton.h"
#include "ui/CardButton.h"
#include "ui/Confirm.h"
#include "ui/Icons.h"
#include "ui/LocalTime.h"
#include "ui/NextPageTrigger.h"
#include "ui/PageFrame.h"
#include "ui/PageStack.h"
#include "support/BaghdadTime.h"
#include "support/TaskOutcome.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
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
        // The direction, locale and font are application-wide, so they are read from qApp and
        // QLocale() rather than from any widget. The embedded family must be registered with the
        // font database and also made the application font.
        Theme::apply(*qApp);
        QCOMPARE(qApp->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(QLocale().language(), QLocale::Arabic);
        QVERIFY(QFontDatabase::families().contains(QString::fromLatin1(Theme::fontFamily)));
        QCOMPARE(qApp->font().family(), QString::fromLatin1(Theme::fontFamily));
    }

    void qtOwnTextsAreArabicAndPasswordsShowDots()
    {
        // The Arabic text of Qt's own strings is checked only after the theme is applied; the '&'
        // mnemonic marker is stripped before comparing.
        Theme::apply(*qApp);
        // The context menu of every text field.
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy").remove(QLatin1Char('&')), QStringLiteral("انسخ"));
        QLineEdit password;
        password.setEchoMode(QLineEdit::Password);
        // The password has 13 characters, so the masked display must be exactly 13 U+2022 bullets.
        password.setText(QStringLiteral("Rafidain@2025"));
        // Polishing lets the style settle the mask character before displayText is read.
        password.ensurePolished();
        QCOMPARE(password.displayText(), QString(13, QChar(0x2022)));
    }

    void transientMessageSitsAtTheBottomForFourSecondsAndIsReplaced()
    {
        QWidget window;
        // At a height of 900 pixels, a message bottom below 800 means the message sits near the
        // window's lower edge.
        window.resize(1440, 900);
        auto* child = new QWidget(&window);
        window.show();
        // Shown through a small child, the message is still placed within the whole window, which
        // is why its bottom is measured against the window's height.
        TransientMessage::show(child, QStringLiteral("تمت العملية"));
        TransientMessage* message = TransientMessage::current(child);
        QVERIFY(message);
        QVERIFY(message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("تمت العملية"));
        QVERIFY(message->geometry().bottom() > 800);
        // Shown again through the window itself, the existing message is reused: one child
        // remains, and the earlier pointer sees the new text.
        TransientMessage::show(&window, QStringLiteral("رسالة أحدث"));
        QCOMPARE(window.findChildren<TransientMessage*>().size(), 1);
        QCOMPARE(message->text(), QStringLiteral("رسالة أحدث"));
        // A name that looks like markup is shown as typed.
        QCOMPARE(message->textFormat(), Qt::PlainText);
        // With no time given, a message stays for 4000 ms.
        QCOMPARE(message->shownFor(), std::chrono::milliseconds(4000));
        // A newer message with a time of its own replaces the text and the time.
        TransientMessage::show(&window, QStringLiteral("رسالة قصيرة"), std::chrono::milliseconds(100));
        QCOMPARE(window.findChildren<TransientMessage*>().size(), 1);
        QCOMPARE(message->text(), QStringLiteral("رسالة قصيرة"));
        QVERIFY(message->isVisible());
        // QTRY_VERIFY keeps the event loop running until the shortened timer hides the message.
        QTRY_VERIFY(!message->isVisible());
    }

    void busyButtonSwapsLabelAndRefusesClicks()
    {
        BusyButton button(QStringLiteral("تسجيل الدخول"), QStringLiteral("جارٍ الدخول..."));
        QSignalSpy clicks(&button, &QPushButton::clicked);
        button.setBusy(true);
        QCOMPARE(button.text(), QStringLiteral("جارٍ الدخول..."));
        // A click while busy must not emit clicked, so a request already under way cannot be sent
        // twice.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 0);
        button.setBusy(false);
        QCOMPARE(button.text(), QStringLiteral("تسجيل الدخول"));
        // Leaving the busy state restores both the idle label and the ability to click.
        QVERIFY(button.isEnabled());
    }

    // Without a busy label the indicator takes the label's place: the icon gives way and comes back, and the
    // button keeps its idle width.
    void busyIndicatorTakesTheLabelsPlace()
    {
        BusyButton button(QStringLiteral("تغيير كلمة المرور"));
        const QIcon icon = Icons::make(Icons::Shape::lock, Qt::white, false, 20);
        button.setIcon(icon);
        button.show();
        // The width is taken before going busy, while the text and icon are still in place.
        const int idleWidth = button.sizeHint().width();
        button.setBusy(true);
        QVERIFY(button.text().isEmpty());
        QVERIFY(button.icon().isNull());
        // The label is emptied while busy, so a minimum width at least as wide as the idle hint
        // keeps the button from shrinking.
        QVERIFY(button.minimumWidth() >= idleWidth);
        // A second setBusy(true) must not overwrite the saved label and icon with the busy state's
        // empty ones, or setBusy(false) would restore nothing.
        button.setBusy(true);
        button.setBusy(false);
        QCOMPARE(button.text(), QStringLiteral("تغيير كلمة المرور"));
        // Equal cache keys show that the very same icon came back, not just one that looks alike.
        QCOMPARE(button.icon().cacheKey(), icon.cacheKey());
    }

    void pageFrameRefreshByButtonAndF5()
    {
        PageFrame page(QStringLiteral("أمان الحساب"));
        page.show();
        QSignalSpy refresh(&page, &PageFrame::refreshRequested);
        QTest::keyClick(&page, Qt::Key_F5);
        // Refresh is opt-in: before addRefreshAction, F5 emits nothing.
        QCOMPARE(refresh.count(), 0);
        page.addRefreshAction();
        QTest::mouseClick(page.findChild<QToolButton*>(QStringLiteral("refreshButton")), Qt::LeftButton);
        QTest::keyClick(&page, Qt::Key_F5);
        // Two requests: one from the button, found by its object name, and one from F5.
        QCOMPARE(refresh.count(), 2);
    }

    void pageFrameBackByButtonAndEscape()
    {
        PageFrame page(QStringLiteral("العروض"));
        page.show();
        QSignalSpy back(&page, &PageFrame::backRequested);
        QTest::mouseClick(page.findChild<QToolButton*>(QStringLiteral("backButton")), Qt::LeftButton);
        QTest::keyClick(&page, Qt::Key_Escape);
        // Back needs no opt-in call: the button and Escape each emit once, making two.
        QCOMPARE(back.count(), 2);
    }

    // What a mouse and a keyboard really deliver: a double-click is press, release, double-click, release; a held
    // key repeats its press. Each gesture is one activation, so a card that sends a write sends it once.
    void cardButtonActivatesOncePerGesture()
    {
        CardButton card;
        card.resize(200, 80);
        card.show();
        // Waiting for exposure makes mapToGlobal and event delivery act on a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QSignalSpy clicked(&card, &CardButton::clicked);
        const QPointF inside(20, 20);
        // The events are built by hand, not with QTest::mouseClick, so the exact sequence a real
        // double-click produces can be replayed. Release events carry no held button.
        const auto send = [&](QEvent::Type type) {
            QMouseEvent event(type, inside, card.mapToGlobal(inside), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&card, &event);
        };
        send(QEvent::MouseButtonPress);
        send(QEvent::MouseButtonRelease);
        send(QEvent::MouseButtonDblClick);
        send(QEvent::MouseButtonRelease);
        // Press, release, double-click, release is counted as a single activation.
        QCOMPARE(clicked.count(), 1);

        // A release with no press of its own (the press went to another widget) is no click either.
        send(QEvent::MouseButtonRelease);
        QCOMPARE(clicked.count(), 1);

        // One first press of Return followed by three auto-repeat presses: only the non-repeated
        // press activates, raising the count from 1 to 2.
        for (const bool repeated : {false, true, true, true}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), repeated);
            QApplication::sendEvent(&card, &press);
        }
        QCOMPARE(clicked.count(), 2);
        // keyClick sends a press and a release of Space, giving the third activation.
        QTest::keyClick(&card, Qt::Key_Space);
        QCOMPARE(clicked.count(), 3);
    }

    void pagesCoverTheWindowAndCloseNewestFirst()
    {
        QWidget window;
        window.resize(1440, 900);
        auto* content = new QWidget(&window);
        window.show();
        auto* order = new PageFrame(QStringLiteral("الطلب"));
        auto* lines = new PageFrame(QStringLiteral("المواد"));
        // QPointer goes null when the stack deletes a page, which is how the closing checks below
        // observe deletion.
        QPointer<PageFrame> first(order);
        QPointer<PageFrame> second(lines);
        PageStack::push(content, order);
        PageStack::push(content, lines);
        // Although pushed onto the child content, every page covers the whole window rectangle.
        QCOMPARE(order->geometry(), window.rect());
        QCOMPARE(PageStack::top(content), lines);
        window.resize(1000, 700);
        // Resizing the window also resizes the top page, to 1000 by 700 here.
        QCOMPARE(lines->geometry(), window.rect());
        // Escape closes only the newest page; QTRY waits because the page is deleted later, not
        // right away.
        QTest::keyClick(lines, Qt::Key_Escape);
        QTRY_VERIFY(!second);
        QCOMPARE(PageStack::top(content), order);
        PageStack::pop(content);
        QTRY_VERIFY(!first);
        // Once the last page is popped, top returns nullptr.
        QCOMPARE(PageStack::top(content), nullptr);
    }

    void confirmAnswersFromTheDialogOrInAdvance()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        Confirm::Question question{QStringLiteral("إنهاء جلسات الأجهزة الأخرى"),
                                   QStringLiteral("سيتم تسجيل خروج كل الأجهزة الأخرى، مع إبقاء هذا الجهاز متصلاً."),
                                   QStringLiteral("متابعة")};
        // The user clicks the confirming action, or presses Escape.
        QTimer::singleShot(50, [] {
            // The dialog exists only while ask is running, so the click is scheduled 50 ms ahead;
            // current() returns the open dialog.
            QTest::mouseClick(Confirm::current()->findChild<QPushButton*>(QStringLiteral("confirmAcceptButton")),
                              Qt::LeftButton);
        });
        auto outcome = talvo::test::runTask(Confirm::ask(&window, question));
        // Accepting yields a successful outcome whose value is true.
        QVERIFY(outcome.ok() && *outcome.value);
        QString shownText;
        QString cancelLabel;
        bool shownAsTyped = false;
        QTimer::singleShot(50, [&] {
            Confirm* dialog = Confirm::current();
            auto* title = dialog->findChild<QLabel*>(QStringLiteral("confirmTitle"));
            auto* text = dialog->findChild<QLabel*>(QStringLiteral("confirmText"));
            // Both the title and the text must be plain text, so a value that looks like markup is
            // shown as typed.
            shownAsTyped = title->textFormat() == Qt::PlainText && text->textFormat() == Qt::PlainText;
            shownText = text->text();
            cancelLabel = dialog->findChild<QPushButton*>(QStringLiteral("confirmCancelButton"))->text();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        outcome = talvo::test::runTask(Confirm::ask(&window, question));
        // Escape is a normal answer: the outcome is ok, with a false value, not an error.
        QVERIFY(outcome.ok() && !*outcome.value);
        QCOMPARE(shownText, question.text);
        QVERIFY(shownAsTyped);
        QCOMPARE(cancelLabel, QStringLiteral("إلغاء"));

        // A queued answer makes the next ask return without opening any dialog. asked() still
        // records the question, and current() stays null.
        Confirm::answerNext(true);
        outcome = talvo::test::runTask(Confirm::ask(&window, question));
        QVERIFY(outcome.ok() && *outcome.value);
        QCOMPARE(Confirm::asked().size(), 1);
        QCOMPARE(Confirm::asked().first().title, question.title);
        QVERIFY(!Confirm::current());
        // Clears what answerNext set, so no queued answer reaches a later ask.
        Confirm::resetAnswers();
    }

    void nextPageTriggerAsksOnlyWhenShownAtTheEndAndNeverInALoop()
    {
        QListWidget list;
        list.resize(400, 300);
        // Forty rows in a 300-pixel-high list overflow the view, so the top of the list is not its
        // end.
        for (int i = 0; i < 40; ++i) {
            list.addItem(QStringLiteral("سطر %1").arg(i));
        }
        auto* trigger = new NextPageTrigger(&list);
        QSignalSpy asked(trigger, &NextPageTrigger::nextPageRequested);
        // reset(true) leaves a check pending; the check run while the list is hidden must not ask.
        trigger->reset(true);
        QTRY_VERIFY(!trigger->isCheckPending());
        QCOMPARE(asked.count(), 0); // hidden
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTRY_VERIFY(!trigger->isCheckPending());
        QCOMPARE(asked.count(), 0); // at the top of a long list

        list.scrollToBottom();
        // Reaching the bottom asks exactly once, marks a page as loading and shows the hint label.
        QTRY_COMPARE(asked.count(), 1);
        QVERIFY(trigger->isLoadingPage());
        QVERIFY(list.findChild<QLabel*>(QStringLiteral("nextPageHint"))->isVisible());
        list.scrollToTop();
        list.scrollToBottom();
        // While a page is loading, scrolling up and back to the bottom asks nothing more.
        QCOMPARE(asked.count(), 1); // one page at a time

        // A failed page is asked again only when the user moves again.
        trigger->pageFailed();
        QTRY_VERIFY(!trigger->isCheckPending());
        QCOMPARE(asked.count(), 1);
        // An angle delta of -120 is one wheel notch toward the end of the list.
        QWheelEvent wheel(QPointF(10, 10), list.viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &wheel);
        QTRY_COMPARE(asked.count(), 2);

        // The last page arrived: nothing more is asked.
        trigger->pageLoaded(false);
        QApplication::sendEvent(list.viewport(), &wheel);
        QVERIFY(trigger->isCheckPending());
        QTRY_VERIFY(!trigger->isCheckPending());
        QCOMPARE(asked.count(), 2);
        QVERIFY(!list.findChild<QLabel*>(QStringLiteral("nextPageHint"))->isVisible());
    }

    void pushAndWaitEndsWhenThePageCloses()
    {
        QWidget window;
        window.show();
        auto* page = new PageFrame(QStringLiteral("العروض"));
        // The timer is parented to the page, so it cannot fire after the page is gone.
        // backRequested closes the page and ends pushAndWait.
        QTimer::singleShot(50, page, [page] { emit page->backRequested(); });
        const auto outcome = talvo::test::runTask(PageStack::pushAndWait(&window, page));
        QVERIFY(outcome.ok());
    }

    // A page still working when it is closed finishes hidden; what it says at the end reaches the window only
    // while the window still shows the workplace that opened it.
    void closedPageStillWorkingSpeaksOnlyToItsOwnWorkplace_data()
    {
        QTest::addColumn<bool>("workplaceEnds");
        QTest::addColumn<bool>("messageShown");
        QTest::newRow("closed by its user") << false << true;
        QTest::newRow("closed by a sign-out") << true << false;
    }

    void closedPageStillWorkingSpeaksOnlyToItsOwnWorkplace()
    {
        QFETCH(bool, workplaceEnds);
        QFETCH(bool, messageShown);
        QWidget window;
        window.resize(600, 400);
        window.show();
        auto* page = new PageFrame(QStringLiteral("الجرد"));
        auto* inside = new QLabel(QStringLiteral("سطر"));
        page->setContent(inside);
        PageStack::push(&window, page);
        // Work still running keeps the closed page alive but hidden, so inside stays valid after
        // the close.
        page->setWorkRunning(true);
        if (workplaceEnds) {
            // closeAll stands for a sign-out that ends the workplace; pop stands for the user
            // closing just this page.
            PageStack::closeAll(&window);
        } else {
            PageStack::pop(&window);
        }
        QVERIFY(page->isClosing());
        // The message comes from inside the closing page; it reaches the window only in the pop
        // case.
        TransientMessage::show(inside, QStringLiteral("أُوقف العمل"));
        QCOMPARE(TransientMessage::current(&window) != nullptr, messageShown);
        // Ending the work lets the closing page finish.
        page->setWorkRunning(false);
    }

    // The service's times as staff read them: local date and minute (Baghdad's here, three hours ahead of UTC).
    void serviceTimesReadInLocalTime_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTC with microseconds") << "2026-12-16T00:32:59.000000Z" << "2026-12-16 03:32";
        // Worked example: 21:05 UTC plus three hours crosses midnight, giving 00:05 on the next
        // day.
        QTest::newRow("across local midnight") << "2026-12-15T21:05:00Z" << "2026-12-16 00:05";
        // The offset is already the local one, so 09:15 stays 09:15.
        QTest::newRow("with an offset") << "2026-12-16T09:15:00+03:00" << "2026-12-16 09:15";
        // With no zone given, the time is read as UTC: 09:15 becomes 12:15.
        QTest::newRow("no zone counts as UTC") << "2026-12-16 09:15:00" << "2026-12-16 12:15";
        QTest::newRow("a date alone names a day") << "2026-12-16" << "2026-12-16";
        // Text that does not parse as a time, including an hour of 25, comes back unchanged.
        QTest::newRow("not a time") << "قريباً" << "قريباً";
        QTest::newRow("impossible hour") << "2026-12-16T25:00:00Z" << "2026-12-16T25:00:00Z";
        QTest::newRow("empty") << "" << "";
    }

    void serviceTimesReadInLocalTime()
    {
        QFETCH(QString, received);
        QFETCH(QString, shown);
        talvo::test::useBaghdadTime();
        QCOMPARE(LocalTime::text(received), shown);
        // In a right-to-left line the date stays before the hour; nothing is added to an empty text.
        QCOMPARE(LocalTime::inLine(received), shown.isEmpty() ? shown : Bidi::leftToRight(shown));
    }

    // A message moves up rather than cover a screen's confirm button, and says by its kind what happened.
    void transientMessageKeepsClearOfMarkedWidgetsAndShowsItsKind()
    {
        QWidget window;
        window.resize(800, 600);
        auto* confirm = new QPushButton(QStringLiteral("اعتماد"), &window);
        // The button spans y 540 to 583, at the bottom of the 600-pixel window, where a message
        // would otherwise sit.
        confirm->setGeometry(300, 540, 200, 44);
        confirm->setProperty(TransientMessage::keepsClearProperty, true);
        window.show();
        TransientMessage::show(confirm, QStringLiteral("تم"), TransientMessage::Kind::success);
        TransientMessage* message = TransientMessage::current(&window);
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->kind(), TransientMessage::Kind::success);
        QCOMPARE(message->property("kind").toString(), QStringLiteral("success"));
        // The message is moved above the marked button rather than covering it.
        QVERIFY(message->geometry().bottom() < confirm->geometry().top());

        // With nothing to keep clear of, it sits at the bottom of the window.
        confirm->hide();
        TransientMessage::show(&window, QStringLiteral("تعذر"), TransientMessage::Kind::failure);
        QCOMPARE(message->kind(), TransientMessage::Kind::failure);
        // Worked example: 600 - 25 gives a bottom edge at 575.
        QCOMPARE(message->geometry().bottom(), window.height() - 25);
        TransientMessage::show(&window, QStringLiteral("معلومة"));
        // A show without a kind resets the reused message to neutral.
        QCOMPARE(message->kind(), TransientMessage::Kind::neutral);
    }
};

QTEST_MAIN(TestUiPieces)
#include "tst_UiPieces.moc"
