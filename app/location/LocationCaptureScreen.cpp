/*
 * Builds the capture screen as one centred card and drives it through two flags: m_busy while a
 * capture coroutine runs, and m_signingOut once sign-out has begun. A click on the capture button
 * and acceptance of the first dialog both go through captureAndSave, which starts doCapture only
 * when neither flag is set; declining the dialog signs out. updateButtons derives the buttons'
 * enabled state from the flags. doCapture and openSettings guard with a QPointer, because the
 * screen may be destroyed while they await. Returning to the foreground clears a stale message
 * unless a capture is running.
 */
#include "LocationCaptureScreen.h"

#include "location/ForegroundNotifier.h"
#include "location/LocationCapture.h"
#include "location/LocationRequiredDialog.h"
#include "platform/Geolocation.h"
#include "service/LocationService.h"
#include "ui/BusyButton.h"
#include "ui/TransientMessage.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace talvo {

namespace {

// Builds one requirement row: a small round marker beside a bold title over a wrapping second
// line. The returned widget has no parent until the caller adds it to a layout.
QWidget* note(const QString& title, const QString& line)
{
    auto* box = new QWidget;
    // A right-to-left mark first: a title that starts with a Latin word ("GPS ...") must still read right to left.
    auto* titleLabel = new QLabel(QChar(0x200F) + title);
    QFont font = titleLabel->font();
    font.setBold(true);
    titleLabel->setFont(font);
    auto* lineLabel = new QLabel(line);
    lineLabel->setProperty("secondary", true);
    lineLabel->setWordWrap(true);
    auto* mark = new QLabel;
    // A 10 by 10 box with a 5 px radius draws the marker as a circle.
    mark->setFixedSize(10, 10);
    mark->setStyleSheet(QStringLiteral("background: #00B8A9; border-radius: 5px;"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(titleLabel);
    texts->addWidget(lineLabel);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    // AlignTop keeps the marker level with the title when the second line wraps over several rows.
    layout->addWidget(mark, 0, Qt::AlignTop | Qt::AlignHCenter);
    layout->addLayout(texts, 1);
    return box;
}

} // namespace

// A null clock is replaced by the system clock, so m_clock is always set.
LocationCaptureScreen::LocationCaptureScreen(std::shared_ptr<LocationService> service, std::function<void()> signOut,
                                             std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent)
    , m_service(std::move(service))
    , m_signOut(std::move(signOut))
    , m_clock(clock ? std::move(clock) : Clock::system())
    , m_intro(new QLabel)
    , m_message(new QLabel)
    , m_captureButton(new ui::BusyButton(QStringLiteral("تحديد وحفظ الموقع الفعلي"), QStringLiteral("جارٍ تحديد الموقع...")))
    , m_progress(new QProgressBar)
    , m_appSettingsButton(new QPushButton(QStringLiteral("صلاحيات التطبيق")))
    , m_locationSettingsButton(new QPushButton(QStringLiteral("إعدادات GPS")))
    , m_signOutButton(new QPushButton(QStringLiteral("تسجيل الخروج")))
{
    setObjectName(QStringLiteral("locationCaptureScreen"));

    auto* title = new QLabel(QStringLiteral("تثبيت موقع المنشأة"));
    title->setObjectName(QStringLiteral("captureTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // Scales the default size by 1.4, e.g. 10 pt becomes 14 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    m_intro->setObjectName(QStringLiteral("captureIntro"));
    // The organization's name comes from the service, the messages partly too: shown as sent, never as markup.
    m_intro->setTextFormat(Qt::PlainText);
    m_intro->setWordWrap(true);
    m_intro->setProperty("secondary", true);
    // Shows the generic introduction until the caller supplies a name.
    setOrganizationName(QString());

    m_message->setObjectName(QStringLiteral("captureMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    // Hidden until there is something to say; message() reports an empty string while it is
    // hidden.
    m_message->hide();

    m_captureButton->setObjectName(QStringLiteral("captureButton"));
    m_captureButton->setPrimary(true);
    m_captureButton->setMinimumHeight(46);
    // Every click goes through captureAndSave, so clicks during a capture or a sign-out are
    // dropped by its guard.
    connect(m_captureButton, &QPushButton::clicked, this, &LocationCaptureScreen::captureAndSave);
    m_progress->setObjectName(QStringLiteral("captureProgress"));
    // A range of 0 to 0 makes the bar an indeterminate busy indicator; setBusy shows it only while
    // a capture runs.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_progress->hide();
    m_appSettingsButton->setObjectName(QStringLiteral("appSettingsButton"));
    // The returned task is not awaited; the QPointer check inside openSettings covers the screen
    // going away meanwhile.
    connect(m_appSettingsButton, &QPushButton::clicked, this, [this] { openSettings(true); });
    m_locationSettingsButton->setObjectName(QStringLiteral("locationSettingsButton"));
    connect(m_locationSettingsButton, &QPushButton::clicked, this, [this] { openSettings(false); });
    // Once the first dialog is answered, this is the way out for a user who cannot register the location now.
    m_signOutButton->setObjectName(QStringLiteral("captureSignOutButton"));
    m_signOutButton->setFlat(true);
    m_signOutButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"
                                                  "QPushButton:disabled { color: #9CA3AF; background: transparent; }"));
    connect(m_signOutButton, &QPushButton::clicked, this, &LocationCaptureScreen::signOut);

    auto* card = new QFrame;
    card->setProperty("card", true);
    // Between 600 and 680 pixels wide; the outer layout centres the card horizontally.
    card->setMinimumWidth(600);
    card->setMaximumWidth(680);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(32, 28, 32, 28);
    cardLayout->setSpacing(14);
    cardLayout->addWidget(title);
    cardLayout->addWidget(m_intro);
    cardLayout->addSpacing(4);
    cardLayout->addWidget(note(QStringLiteral("GPS فعلي ودقيق"), QStringLiteral("لا يقبل الموقع التقريبي أو الوهمي.")));
    cardLayout->addWidget(note(QStringLiteral("صلاحية أثناء الاستخدام"),
                               QStringLiteral("تُستخدم لتثبيت موقع المنشأة وخدمة الطلبات.")));
    cardLayout->addWidget(note(QStringLiteral("دقة 100 متر أو أقل"),
                               QStringLiteral("يفضل الوقوف قرب نافذة أو في مكان مفتوح.")));
    cardLayout->addWidget(m_message);
    cardLayout->addSpacing(4);
    cardLayout->addWidget(m_captureButton);
    cardLayout->addWidget(m_progress);
    auto* settings = new QHBoxLayout;
    settings->setSpacing(10);
    settings->addWidget(m_appSettingsButton, 1);
    settings->addWidget(m_locationSettingsButton, 1);
    cardLayout->addLayout(settings);
    cardLayout->addWidget(m_signOutButton, 0, Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    // Stretches of 1 above and 2 below split the free height 1:2, so the card sits a third of the
    // way down.
    layout->addStretch(1);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch(2);

    // The screen is the connection's context, so the connection ends with the screen while the
    // notifier lives on.
    connect(&ForegroundNotifier::instance(), &ForegroundNotifier::returnedToForeground, this, [this] {
        // A capture in progress keeps its progress message; a platform prompt may well have taken the focus.
        if (!m_busy) {
            clearMessage();
        }
    });
}

void LocationCaptureScreen::setOrganizationName(const QString& name)
{
    // A name of only whitespace counts as empty and gets the generic sentence.
    const QString trimmed = name.trimmed();
    m_intro->setText(trimmed.isEmpty()
                         ? QStringLiteral("يلزم تسجيل الموقع الفعلي قبل استخدام النظام.")
                         : QStringLiteral("يلزم تسجيل الموقع الفعلي لـ ") + trimmed +
                               QStringLiteral(" قبل استخدام النظام."));
}

QString LocationCaptureScreen::message() const
{
    // A hidden label means no message, whatever text it may still hold.
    return m_message->isHidden() ? QString() : m_message->text();
}

// The same label serves for progress, success and refusals. This records the error state for
// messageIsError and switches the label between the error and the success styles.
void LocationCaptureScreen::showMessage(const QString& text, bool error)
{
    m_messageIsError = error;
    m_message->setText(text);
    m_message->setStyleSheet(error ? QStringLiteral("background: #FEF2F2; color: #EF4444; border: 1px solid #FCA5A5; "
                                                    "border-radius: 10px; padding: 10px 14px;")
                                   : QStringLiteral("background: #E6F8F6; color: #006B62; border: 1px solid #99E3DD; "
                                                    "border-radius: 10px; padding: 10px 14px;"));
    m_message->setProperty("error", error);
    m_message->show();
}

void LocationCaptureScreen::clearMessage()
{
    m_message->clear();
    m_message->hide();
    m_messageIsError = false;
}

void LocationCaptureScreen::setBusy(bool busy)
{
    // The flag is set before updateButtons, which reads it.
    m_busy = busy;
    m_captureButton->setBusy(busy);
    m_progress->setVisible(busy);
    updateButtons();
}

void LocationCaptureScreen::setSigningOut()
{
    m_signingOut = true;
    updateButtons();
}

void LocationCaptureScreen::updateButtons()
{
    // While a capture runs the reading may still be submitted with this session's token: no sign-out meanwhile.
    const bool enabled = !m_busy && !m_signingOut;
    m_appSettingsButton->setEnabled(enabled);
    m_locationSettingsButton->setEnabled(enabled);
    m_signOutButton->setEnabled(enabled);
    // The capture button's busy look is left to BusyButton; only a sign-out disables it here, and
    // this method never enables it again.
    if (m_signingOut) {
        m_captureButton->setEnabled(false);
    }
}

void LocationCaptureScreen::signOut()
{
    // m_signingOut is never reset, so the sign-out callback runs at most once per screen, even if
    // a click and a declined dialog both arrive.
    if (m_signingOut) {
        return;
    }
    setSigningOut();
    // Last: the sign-out may end this screen.
    if (m_signOut) {
        m_signOut();
    }
}

void LocationCaptureScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show schedules the dialog; hiding the screen and showing it again does not
    // ask a second time.
    if (!m_dialogShown) {
        m_dialogShown = true;
        // After the screen itself is on view, so the dialog opens over it.
        QTimer::singleShot(0, this, &LocationCaptureScreen::showRequiredDialog);
    }
}

void LocationCaptureScreen::showRequiredDialog()
{
    // Parented to the screen and deleted on close; because m_dialog is a QPointer,
    // requiredDialog() returns null afterwards.
    m_dialog = new LocationRequiredDialog(this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &QDialog::finished, this, [this](int result) {
        // Any result other than Accepted signs out.
        if (result == QDialog::Accepted) {
            captureAndSave();
        } else {
            signOut();
        }
    });
    // open() returns at once; the answer arrives through finished.
    m_dialog->open();
}

void LocationCaptureScreen::captureAndSave()
{
    if (m_busy || m_signingOut) {
        return;
    }
    // The task is not awaited; doCapture sets busy before its first suspension, so a click right
    // after this is already refused.
    doCapture();
}

QCoro::Task<void> LocationCaptureScreen::doCapture()
{
    // Taken before any await, because the screen can be destroyed while the capture runs.
    QPointer<LocationCaptureScreen> self(this);
    setBusy(true);
    showMessage(LocationCapture::progressMessage, false);
    // run receives its own copies of the service and clock pointers, so both stay alive even if
    // the screen goes.
    const LocationCapture::Outcome outcome = co_await LocationCapture::run(m_service, m_clock);
    // Past this point members may be touched only while the screen still exists.
    if (!self) {
        co_return;
    }
    setBusy(false);
    // A refusal shows as an error and a save as a success message.
    showMessage(outcome.message, !outcome.saved);
    if (outcome.saved) {
        // The gate's check replaces this screen at once; the confirmation stays at the bottom of the window.
        ui::TransientMessage::show(this, outcome.message);
        // Emitted last, because a handler may replace or delete this screen.
        emit locationSaved();
    }
}

QCoro::Task<void> LocationCaptureScreen::openSettings(bool appSettings)
{
    QPointer<LocationCaptureScreen> self(this);
    // A local copy keeps the service alive across the await, even if the screen and its m_service
    // are destroyed.
    const std::shared_ptr<LocationService> service = m_service;
    Geolocation* geolocation = service->geolocation();
    bool opened = false;
    try {
        if (geolocation) {
            // appSettings chooses which of the two pages is opened; only one is asked for.
            opened = appSettings ? co_await geolocation->openAppSettings() : co_await geolocation->openLocationSettings();
        }
    } catch (const std::exception& error) {
        // An exception counts as not opened, so the user still gets the message below.
        qDebug() << "opening the location settings failed:" << error.what();
    }
    if (!self) {
        co_return;
    }
    // Without a geolocation, or when opening failed, the user is told to open the settings from
    // the system.
    if (!opened) {
        showMessage(cannotOpenSettingsMessage, true);
    }
}

} // namespace talvo
