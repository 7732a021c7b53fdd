#include "Confirm.h"

#include "core/SignalWait.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <deque>

namespace talvo::ui {

namespace {

std::deque<bool> g_preparedAnswers;
QList<Confirm::Question> g_asked;
QPointer<Confirm> g_current;

} // namespace

void Confirm::answerNext(bool confirmed)
{
    g_preparedAnswers.push_back(confirmed);
}

const QList<Confirm::Question>& Confirm::asked()
{
    return g_asked;
}

void Confirm::resetAnswers()
{
    g_preparedAnswers.clear();
    g_asked.clear();
}

Confirm* Confirm::current()
{
    return g_current && g_current->isVisible() ? g_current.data() : nullptr;
}

QCoro::Task<bool> Confirm::ask(QWidget* context, Question question)
{
    if (!g_preparedAnswers.empty()) {
        const bool answer = g_preparedAnswers.front();
        g_preparedAnswers.pop_front();
        g_asked.append(question);
        co_return answer;
    }
    if (!context) {
        co_return false;
    }
    auto* dialog = new Confirm(context->window(), std::move(question));
    g_current = dialog;
    dialog->open();
    // Answered when the user answers or closes the dialog. A dialog that goes with its window first answers
    // only its direct listeners: the delivery to this wait goes with the dialog, and the wait stays suspended.
    const bool confirmed = co_await nextSignal(dialog, &Confirm::answered);
    co_return confirmed;
}

Confirm::Confirm(QWidget* parent, Question question) : QDialog(parent), m_question(std::move(question))
{
    setObjectName(QStringLiteral("confirmDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_question.title);
    setMinimumWidth(420);

    // Questions name people and goods as typed: shown as text, never read as markup.
    auto* title = new QLabel(m_question.title);
    title->setObjectName(QStringLiteral("confirmTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);
    auto* text = new QLabel(m_question.text);
    text->setObjectName(QStringLiteral("confirmText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);

    auto* cancel = new QPushButton(m_question.cancelLabel);
    cancel->setObjectName(QStringLiteral("confirmCancelButton"));
    auto* accept = new QPushButton(m_question.confirmLabel);
    accept->setObjectName(QStringLiteral("confirmAcceptButton"));
    accept->setProperty("primary", true);
    if (m_question.destructive) {
        accept->setStyleSheet(QStringLiteral("QPushButton { background: #EF4444; color: #FFFFFF; border: none; }"
                                             "QPushButton:hover { background: #DC2626; }"
                                             "QPushButton:focus { border: 2px solid #7F1D1D; padding: 6px 16px; }"));
    }
    // Enter must not confirm by accident: the safe action is the default.
    cancel->setDefault(true);
    cancel->setFocus();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(accept);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

Confirm::~Confirm()
{
    // A dialog that goes with its window has answered nothing: direct listeners hear "no".
    if (!m_answered) {
        m_answered = true;
        emit answered(false);
    }
}

void Confirm::done(int result)
{
    if (!m_answered) {
        m_answered = true;
        emit answered(result == QDialog::Accepted);
    }
    QDialog::done(result);
}

} // namespace talvo::ui
