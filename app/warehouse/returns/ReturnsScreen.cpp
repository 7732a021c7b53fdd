#include "ReturnsScreen.h"

#include "core/SignalWait.h"
#include "service/JsonRules.h"
#include "service/WarehouseService.h"
#include "service/WriteOutcome.h"
#include "ui/CardList.h"
#include "ui/CardText.h"
#include "ui/Icons.h"
#include "ui/LoadingPage.h"
#include "ui/PullToRefresh.h"
#include "ui/RefreshButton.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "service/FailureText.h"
#include "warehouse/returns/ReturnAction.h"
#include "warehouse/returns/ReturnStatus.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvo {


ReturnsScreen::ReturnsScreen(WarehouseService& service, QWidget* parent)
    : QWidget(parent), m_service(service), m_stack(new QStackedWidget), m_loadingPage(new ui::LoadingPage),
      m_errorPage(new QWidget), m_errorLabel(new QLabel), m_list(new ui::CardList), m_emptyPage(new QScrollArea)
{
    setObjectName(QStringLiteral("returnsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(4);

    // A mouse rarely pulls a list down: the desktop also reloads with this button and F5.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(28, 0, 28, 0);
    auto* refresh = new ui::RefreshButton;
    connect(refresh, &QToolButton::clicked, this, &ReturnsScreen::reload);
    bar->addStretch();
    bar->addWidget(refresh);
    layout->addLayout(bar);
    layout->addWidget(m_stack, 1);
    m_stack->setObjectName(QStringLiteral("returnsStack"));

    m_errorPage->setObjectName(QStringLiteral("errorPage"));
    auto* errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->setSpacing(14);
    errorLayout->addStretch();
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setTextFormat(Qt::PlainText);
    errorLayout->addWidget(m_errorLabel, 0, Qt::AlignHCenter);
    auto* retry = new QPushButton(QStringLiteral("إعادة المحاولة"));
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setProperty("primary", true);
    retry->setCursor(Qt::PointingHandCursor);
    connect(retry, &QPushButton::clicked, this, &ReturnsScreen::reload);
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch();

    m_list->setObjectName(QStringLiteral("returnsList"));
    connect(m_list, &ui::CardList::refreshRequested, this, &ReturnsScreen::reload);

    m_emptyPage->setObjectName(QStringLiteral("emptyPage"));
    m_emptyPage->setWidgetResizable(true);
    m_emptyPage->setFrameShape(QFrame::NoFrame);
    auto* emptyContent = new QWidget;
    auto* emptyLayout = new QVBoxLayout(emptyContent);
    emptyLayout->addStretch();
    auto* emptyIcon = new QLabel;
    emptyIcon->setPixmap(ui::Icons::make(ui::Icons::Shape::returns, ui::colors::secondaryText, false, 72).pixmap(72, 72));
    emptyLayout->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(ui::CardText::make(QStringLiteral("لا توجد طلبات مرتجعات حالياً."), QStringLiteral("emptyText"),
                                              ui::CardText::Look::secondary),
                           0, Qt::AlignHCenter);
    emptyLayout->addStretch();
    m_emptyPage->setWidget(emptyContent);
    auto* emptyPull = new ui::PullToRefresh(m_emptyPage);
    connect(emptyPull, &ui::PullToRefresh::refreshRequested, this, &ReturnsScreen::reload);

    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_errorPage);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_emptyPage);
    render();
    reload();
}

void ReturnsScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReturnsScreen::reload()
{
    doReload();
}

QCoro::Task<> ReturnsScreen::doReload()
{
    // The failure, if any, is already on the screen.
    co_await load();
}

QCoro::Task<std::optional<QString>> ReturnsScreen::load()
{
    QPointer<ReturnsScreen> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    render();
    std::optional<QString> failure;
    try {
        nlohmann::ordered_json::array_t returns = co_await m_service.listReturns();
        if (!self || generation != m_generation) {
            co_return std::nullopt;
        }
        m_returns = std::move(returns);
        m_errorText.reset();
        fillList();
    } catch (...) {
        failure = failureText(std::current_exception());
        if (!self || generation != m_generation) {
            co_return std::nullopt;
        }
        m_errorText = failure;
    }
    m_loading = false;
    render();
    emit loadSettled();
    co_return failure;
}

void ReturnsScreen::render()
{
    if (m_loading) {
        m_stack->setCurrentWidget(m_loadingPage);
    } else if (m_errorText) {
        m_errorLabel->setText(*m_errorText);
        m_stack->setCurrentWidget(m_errorPage);
    } else if (m_returns.empty()) {
        m_stack->setCurrentWidget(m_emptyPage);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
}

void ReturnsScreen::fillList()
{
    m_list->clear();
    for (int i = 0; i < int(m_returns.size()); ++i) {
        m_list->addCard(buildCard(m_returns.at(std::size_t(i)), i));
    }
}

QWidget* ReturnsScreen::buildCard(const nlohmann::ordered_json& returnObject, int index)
{
    const nlohmann::ordered_json& shown = returnObject.is_object() ? returnObject : nlohmann::ordered_json();
    const QString number = jsonText(shown, "return_number", QStringLiteral("مرتجع"));
    const QString status = jsonText(shown, "status", QString());
    const QString reason = jsonText(shown, "reason", QString());

    const ui::CardList::Card card = ui::CardList::newCard(QStringLiteral("return_%1").arg(index));
    auto* icon = new QLabel;
    icon->setPixmap(ui::Icons::make(ui::Icons::Shape::returns, ui::colors::selected, false, 28).pixmap(28, 28));
    icon->setAlignment(Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(ui::CardText::make(number, QStringLiteral("returnTitle"), ui::CardText::Look::title));
    texts->addWidget(ui::CardText::make(QStringLiteral("الحالة: ") + returnStatusLabel(status), QStringLiteral("returnStatus"),
                                        ui::CardText::Look::secondary));
    texts->addWidget(ui::CardText::make(QStringLiteral("السبب: ") + reason, QStringLiteral("returnReason"),
                                        ui::CardText::Look::secondary));
    if (const std::optional<ReturnAction::Kind> kind = ReturnAction::forStatus(status)) {
        auto* button = new QPushButton(ReturnAction::buttonText(*kind));
        button->setObjectName(QStringLiteral("returnActionButton"));
        button->setProperty("primary", true);
        button->setCursor(Qt::PointingHandCursor);
        const std::optional<qint64> id = ReturnAction::returnId(shown);
        button->setEnabled(!id || !m_running.contains(*id));
        connect(button, &QPushButton::clicked, this, [this, index] { runAction(index); });
        texts->addSpacing(6);
        texts->addWidget(button, 0, Qt::AlignLeading);
    }
    card.row->addWidget(icon, 0, Qt::AlignTop);
    card.row->addLayout(texts, 1);
    return card.frame;
}

void ReturnsScreen::runAction(int index)
{
    if (index < 0 || index >= int(m_returns.size())) {
        return;
    }
    const std::optional<qint64> id = ReturnAction::returnId(m_returns.at(std::size_t(index)));
    if (id && m_running.contains(*id)) {
        return;
    }
    doAction(m_returns.at(std::size_t(index)));
}

QCoro::Task<> ReturnsScreen::doAction(nlohmann::ordered_json returnObject)
{
    QPointer<ReturnsScreen> self(this);
    const std::optional<qint64> id = ReturnAction::returnId(returnObject);
    bool sending = false;
    bool unknown = false;
    try {
        const QString status = jsonText(returnObject, "status", QString());
        const std::optional<ReturnAction::Kind> kind = ReturnAction::forStatus(status);
        if (!kind) {
            co_return;
        }
        nlohmann::ordered_json items = ReturnAction::items(*kind, returnObject);
        if (!id) {
            ui::TransientMessage::show(this, QStringLiteral("تعذر قراءة رقم المرتجع."));
            co_return;
        }
        setRunning(*id, true);
        sending = true;
        if (*kind == ReturnAction::Kind::review) {
            co_await m_service.reviewReturn(*id, std::move(items));
        } else {
            co_await m_service.receiveReturn(*id, std::move(items));
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const QString text = failureText(error);
        if (!self) {
            co_return;
        }
        // The service may have saved the decision although no answer says so: the button stays disabled until
        // the list, reloaded below, shows the status the service now holds.
        if (sending && mayHaveWritten(error)) {
            qWarning() << "return decision ended without an answer; its result is unknown:" << text;
            unknown = true;
        } else {
            if (id) {
                setRunning(*id, false);
            }
            ui::TransientMessage::show(this, text);
            co_return;
        }
    }
    if (!self) {
        co_return;
    }
    co_await load();
    // A load started meanwhile (a refresh, another action) took over: what it shows is the outcome.
    while (self && m_loading) {
        co_await nextSignal(this, &ReturnsScreen::loadSettled);
    }
    if (!self) {
        co_return;
    }
    setRunning(*id, false);
    ui::TransientMessage::show(this, unknown ? unknownMessage : m_errorText.value_or(successMessage));
}

void ReturnsScreen::setRunning(qint64 id, bool running)
{
    if (running) {
        m_running.insert(id);
    } else {
        m_running.remove(id);
    }
    // The list shows the return's button by the return's position; find it by its id.
    for (int i = 0; i < int(m_returns.size()); ++i) {
        if (ReturnAction::returnId(m_returns.at(std::size_t(i))) != id) {
            continue;
        }
        if (QWidget* card = m_list->findChild<QWidget*>(QStringLiteral("return_%1").arg(i))) {
            if (auto* button = card->findChild<QPushButton*>(QStringLiteral("returnActionButton"))) {
                button->setEnabled(!running);
            }
        }
    }
}

} // namespace talvo
