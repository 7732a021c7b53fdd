/*
 * Asks the location service whether the system grants a precise position. When it does, the
 * workplace is shown; when it does not, a card shows the state's title and message, a main button
 * and a recheck button. doCheck runs the query, showState picks the page, and openAppSettings
 * serves the main button when the state says only the settings can help. m_busy and m_signingOut
 * control every button through updateButtons, m_failed marks a check that threw so the gate can
 * retry it, and m_state keeps the last refusal for texts built later.
 */
#include "LocationPermissionGuard.h"

#include "location/ForegroundNotifier.h"
#include "location/LocationGateLoadingPage.h"
#include "location/LocationNoticePage.h"
#include "platform/Geolocation.h"
#include "service/LocationService.h"
#include "location/LocationCaptureScreen.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace talvo {

namespace {

const QString grantText = QStringLiteral("منح صلاحية الموقع");
const QString openSettingsText = QStringLiteral("فتح إعدادات التطبيق");

} // namespace

LocationPermissionGuard::LocationPermissionGuard(std::shared_ptr<LocationService> service,
                                                 std::function<QWidget*()> makeChild, std::function<void()> signOut,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_service(std::move(service))
    , m_makeChild(std::move(makeChild))
    , m_signOut(std::move(signOut))
    , m_pages(new QStackedWidget)
    , m_loading(new LocationGateLoadingPage)
    , m_blocked(new LocationNoticePage(QStringLiteral("permissionTitle"), QStringLiteral("permissionMessage")))
    , m_mainButton(new QPushButton(grantText))
    , m_progress(new QProgressBar)
    , m_recheckButton(new QPushButton(QStringLiteral("إعادة التحقق")))
{
    setObjectName(QStringLiteral("locationPermissionGuard"));
    m_blocked->setObjectName(QStringLiteral("locationPermissionPage"));
    m_mainButton->setObjectName(QStringLiteral("permissionMainButton"));
    m_mainButton->setProperty("primary", true);
    m_progress->setObjectName(QStringLiteral("permissionProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_progress->hide();
    m_mainButton->setMinimumHeight(44);
    m_recheckButton->setObjectName(QStringLiteral("permissionRecheckButton"));

    // The main button asks the system for the permission, or opens the settings when the last
    // refusal said asking again cannot help; the label set in showState tells the user which.
    connect(m_mainButton, &QPushButton::clicked, this, [this] {
        if (m_busy) {
            return;
        }
        if (m_state.needsSettings) {
            openAppSettings();
        } else {
            doCheck(true);
        }
    });
    connect(m_recheckButton, &QPushButton::clicked, this, &LocationPermissionGuard::recheck);
    connect(m_blocked->signOutButton(), &QPushButton::clicked, this, [this] {
        if (m_signingOut) {
            return;
        }
        setSigningOut();
        // Last: the sign-out may end this guard.
        if (m_signOut) {
            m_signOut();
        }
    });

    m_blocked->addControl(m_mainButton);
    m_blocked->addControl(m_progress);
    m_blocked->addControl(m_recheckButton);

    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_blocked);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    connect(&ForegroundNotifier::instance(), &ForegroundNotifier::returnedToForeground, this,
            &LocationPermissionGuard::recheck);
    // The first check runs from the constructor without asking, so it only reads the current
    // state.
    doCheck(false);
}

bool LocationPermissionGuard::isBlocked() const
{
    return m_pages->currentWidget() == m_blocked;
}

bool LocationPermissionGuard::showsChild() const
{
    return m_child && m_pages->currentWidget() == m_child;
}

void LocationPermissionGuard::recheck()
{
    // Both a return to the foreground and the recheck button come here; neither starts a second
    // check while one runs or a sign-out is under way.
    if (!m_busy && !m_signingOut) {
        doCheck(false);
    }
}

void LocationPermissionGuard::checkAgainAfterFailure()
{
    if (m_failed) {
        recheck();
    }
}

void LocationPermissionGuard::setSigningOut()
{
    m_signingOut = true;
    updateButtons();
}

void LocationPermissionGuard::setBusy(bool busy)
{
    m_busy = busy;
    updateButtons();
}

void LocationPermissionGuard::updateButtons()
{
    // One pair of flags decides all three buttons, so no click can start a check, a settings
    // request or a second sign-out while something runs.
    const bool enabled = !m_busy && !m_signingOut;
    m_mainButton->setEnabled(enabled);
    m_recheckButton->setEnabled(enabled);
    m_blocked->signOutButton()->setEnabled(enabled);
}

QCoro::Task<void> LocationPermissionGuard::doCheck(bool request)
{
    QPointer<LocationPermissionGuard> self(this);
    setBusy(true);
    m_failed = false;
    // A check the user asked for keeps the blocked card in view with its progress bar instead of
    // switching to the loading page.
    if (request) {
        m_progress->show();
    } else if (!showsChild()) {
        // A check while the workplace is shown (the window came back to the front) leaves it in place; only a
        // refusal replaces it.
        m_pages->setCurrentWidget(m_loading);
    }
    const std::shared_ptr<LocationService> service = m_service;
    std::optional<LocationPermissionState> state;
    QString failure;
    try {
        state = co_await service->checkPermission(request);
    } catch (const std::exception& error) {
        qDebug() << "the location permission check failed:" << error.what();
        failure = QStringLiteral("تعذر التحقق من صلاحية الموقع.");
    }
    // The guard may be gone after the await; then nothing is touched.
    if (!self) {
        co_return;
    }
    m_progress->hide();
    setBusy(false);
    if (!state) {
        // The current page is left as it is; the gate's error card takes over the screen, and its
        // retry later reaches checkAgainAfterFailure.
        m_failed = true;
        emit failed(failure);
        co_return;
    }
    showState(*state);
    if (request && !state->ok && !state->needsSettings) {
        // Still not granted right after asking: on a desktop the system said nothing at all (a refusal is
        // final and needs the settings), so the user is told rather than shown the same page again.
        m_blocked->message()->setText(state->message + u'\n' + noAnswerMessage);
    }
}

void LocationPermissionGuard::showState(const LocationPermissionState& state)
{
    if (state.ok) {
        // The workplace is built only on the first granted answer and kept; with no makeChild the
        // current page stays.
        if (!m_child && m_makeChild) {
            m_child = m_makeChild();
            m_pages->addWidget(m_child);
        }
        if (m_child) {
            m_pages->setCurrentWidget(m_child);
        }
        return;
    }
    // Only refusals are stored, so m_state holds the last blocked state seen, which
    // openAppSettings reuses for its message.
    m_state = state;
    m_blocked->title()->setText(state.title);
    m_blocked->message()->setText(state.message);
    m_mainButton->setText(state.needsSettings ? openSettingsText : grantText);
    m_pages->setCurrentWidget(m_blocked);
}

QCoro::Task<void> LocationPermissionGuard::openAppSettings()
{
    QPointer<LocationPermissionGuard> self(this);
    const std::shared_ptr<LocationService> service = m_service;
    bool opened = false;
    try {
        if (Geolocation* geolocation = service->geolocation()) {
            opened = co_await geolocation->openAppSettings();
        }
    } catch (const std::exception& error) {
        qDebug() << "opening the application's settings failed:" << error.what();
    }
    // When the settings opened, the card is left as it is; without a geolocation backend or on an
    // exception, opened stays false and the user is told below.
    if (!self || opened) {
        co_return;
    }
    m_blocked->message()->setText(m_state.message + u'\n' + LocationCaptureScreen::cannotOpenSettingsMessage);
}

} // namespace talvo
