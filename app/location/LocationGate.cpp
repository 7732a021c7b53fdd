/*
 * Decides what the signed-in user sees: a loading page while the location service is asked, the
 * capture screen when the warehouse's location is not verified, the permission guard (which in
 * turn holds the workplace) when it is, or an error card with retry and sign-out. check() starts
 * doCheck, whose answer goes through showStatus or showError to setView on one stacked widget. An
 * answer taken from the local record is followed by doRefresh, which asks the service afresh. The
 * coroutines and the buttons share m_checking, m_refreshing and m_signingOut, which keep one check
 * at a time and stop new checks once a sign-out starts.
 */
#include "LocationGate.h"

#include "location/ForegroundNotifier.h"
#include "location/LocationCaptureScreen.h"
#include "location/LocationGateLoadingPage.h"
#include "location/LocationNoticePage.h"
#include "location/LocationPermissionGuard.h"
#include "service/LocationService.h"
#include "service/LocationServiceError.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace talvo {

// A null clock falls back to the system clock, so the capture screen built later gets a usable
// one.
LocationGate::LocationGate(std::shared_ptr<LocationService> service, std::function<QWidget*()> makeChild,
                           std::function<void()> signOut, std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent)
    , m_service(std::move(service))
    , m_makeChild(std::move(makeChild))
    , m_signOut(std::move(signOut))
    , m_clock(clock ? std::move(clock) : Clock::system())
    , m_pages(new QStackedWidget)
    , m_loading(new LocationGateLoadingPage)
    , m_error(new LocationNoticePage(QStringLiteral("locationErrorTitle"), QStringLiteral("locationErrorMessage")))
{
    setObjectName(QStringLiteral("locationGate"));

    m_error->setObjectName(QStringLiteral("locationGateError"));
    m_error->title()->setText(errorTitle);
    auto* retry = new QPushButton(QStringLiteral("إعادة المحاولة"));
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setProperty("primary", true);
    retry->setMinimumHeight(44);
    // Retry goes through check(), so it does nothing while a check already runs or a sign-out has
    // begun.
    connect(retry, &QPushButton::clicked, this, &LocationGate::check);
    m_error->addControl(retry);
    connect(m_error->signOutButton(), &QPushButton::clicked, this, &LocationGate::signOutOnce);

    // The loading page is added first, so it is the page shown until the first setView.
    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_error);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // Every return to the foreground asks the service again; the permission guard listens to the
    // same notice for its own permission check.
    connect(&ForegroundNotifier::instance(), &ForegroundNotifier::returnedToForeground, this,
            &LocationGate::onReturnedToForeground);
    // The first check starts from the constructor, so a new gate begins on the loading page.
    check();
}

LocationGate::~LocationGate() = default;

QWidget* LocationGate::child() const
{
    // Null until a verified answer has created the guard, and then until the guard has built the
    // workplace.
    return m_guard ? m_guard->child() : nullptr;
}

QString LocationGate::errorMessage() const
{
    // Reads the text back from the error card, so it still returns the last error after another
    // view is shown.
    return m_error->message()->text();
}

void LocationGate::onReturnedToForeground()
{
    // A capture in progress is not interrupted: the system's own prompts take the focus while it runs.
    if (m_capture && m_capture->isBusy()) {
        return;
    }
    check();
}

void LocationGate::signOutOnce()
{
    // The error card's button and the callbacks handed to the guard and the capture screen all
    // lead here; the flag makes every request after the first a no-op.
    if (m_signingOut) {
        return;
    }
    m_signingOut = true;
    m_error->signOutButton()->setEnabled(false);
    // The retry button is found by the object name given in the constructor.
    if (auto* retry = m_error->findChild<QPushButton*>(QStringLiteral("retryButton"))) {
        retry->setEnabled(false);
    }
    if (m_guard) {
        m_guard->setSigningOut();
    }
    if (m_capture) {
        m_capture->setSigningOut();
    }
    // Last: the sign-out may end this gate.
    if (m_signOut) {
        m_signOut();
    }
}

void LocationGate::check()
{
    // A refresh running in the background does not block a new check.
    if (m_checking || m_signingOut) {
        return;
    }
    doCheck();
}

bool LocationGate::showsWorkplace() const
{
    // True only when the guard is the current page and has the workplace in front, not its own
    // loading or blocked page.
    return m_view == View::permissionGuard && m_guard && m_guard->showsChild();
}

void LocationGate::setView(View view)
{
    switch (view) {
    case View::loading:
        m_pages->setCurrentWidget(m_loading);
        break;
    case View::error:
        m_pages->setCurrentWidget(m_error);
        break;
    case View::capture:
        m_pages->setCurrentWidget(m_capture);
        break;
    case View::permissionGuard:
        m_pages->setCurrentWidget(m_guard);
        break;
    }
    // The page is set every time, but viewChanged fires only when the view differs, so repeated
    // checks that keep the workplace emit nothing.
    if (view != m_view) {
        m_view = view;
        emit viewChanged(view);
    }
}

QCoro::Task<void> LocationGate::doCheck()
{
    // The gate can be deleted while the service call is awaited, for example when a sign-out
    // replaces it; self then turns null and the code after the await stops before touching
    // members.
    QPointer<LocationGate> self(this);
    m_checking = true;
    // On a desktop the window comes back to the front at every switch between programs. While the workplace is
    // shown, a check leaves it in place (with its keyboard focus) and only an answer that differs replaces it.
    if (!showsWorkplace()) {
        setView(View::loading);
    }
    // A local copy of the shared pointer keeps the service alive across the await even if the gate
    // is gone.
    const std::shared_ptr<LocationService> service = m_service;
    std::optional<LocationStatus> status;
    QString failure;
    try {
        status = co_await service->check();
    } catch (const LocationServiceError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        qDebug() << "the location check failed:" << error.what();
        // Any other exception gets a generic message; both catch branches leave status empty and
        // end in the error view.
        failure = QStringLiteral("تعذر تنفيذ العملية.");
    }
    if (!self) {
        co_return;
    }
    m_checking = false;
    if (!status) {
        showError(failure);
        co_return;
    }
    // When the answer came from the local record, a fresh answer is fetched in the background
    // while the record's answer stays on screen; no second refresh starts while one runs.
    const bool fromRecord = service->fromLocalRecord();
    showStatus(*status);
    if (fromRecord && !m_refreshing) {
        doRefresh();
    }
}

QCoro::Task<void> LocationGate::doRefresh()
{
    QPointer<LocationGate> self(this);
    m_refreshing = true;
    const std::shared_ptr<LocationService> service = m_service;
    std::optional<LocationStatus> status;
    std::optional<QString> failure;
    try {
        status = co_await service->refresh();
    } catch (const LocationServiceError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        // Other exceptions are only logged: with neither status nor failure set, whatever the
        // record's answer showed stays on screen.
        qDebug() << "refreshing the location check failed:" << error.what();
    }
    if (!self) {
        co_return;
    }
    m_refreshing = false;
    // A check that started meanwhile decides what is shown.
    if (m_checking) {
        co_return;
    }
    if (failure) {
        showError(*failure);
    } else if (status) {
        showStatus(*status);
    }
}

void LocationGate::showStatus(const LocationStatus& status)
{
    // An unverified warehouse leads to the capture screen, built once and reused; saving a
    // location triggers a fresh check, which then sees the new answer.
    if (!status.verified) {
        if (!m_capture) {
            m_capture = new LocationCaptureScreen(m_service, [this] { signOutOnce(); }, m_clock);
            connect(m_capture, &LocationCaptureScreen::locationSaved, this, &LocationGate::check);
            m_pages->addWidget(m_capture);
        }
        m_capture->setOrganizationName(status.organizationName);
        setView(View::capture);
        return;
    }
    if (!m_guard) {
        // The guard is likewise built once; its failed signal shows the gate's error card, whose
        // retry runs a new check that comes back here.
        m_guard = new LocationPermissionGuard(m_service, m_makeChild, [this] { signOutOnce(); });
        connect(m_guard, &LocationPermissionGuard::failed, this, &LocationGate::showError);
        m_pages->addWidget(m_guard);
    }
    setView(View::permissionGuard);
    // After a failed permission check the guard still holds its loading view: coming back to it is the retry.
    m_guard->checkAgainAfterFailure();
}

void LocationGate::showError(const QString& message)
{
    // Used both for the gate's own failures and for the guard's failed signal.
    m_error->message()->setText(message);
    setView(View::error);
}

} // namespace talvo
