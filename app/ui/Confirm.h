#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>

namespace talvo::ui {

// The one modal confirmation of the program: a title, a sentence and two actions. Every screen that asks the
// user before acting ("are you sure", "discard your edits") goes through ask(), so tests answer it in advance
// with answerNext() instead of clicking a dialog.
class Confirm : public QDialog
{
    Q_OBJECT

public:
    struct Question
    {
        QString title;
        QString text;
        QString confirmLabel;
        QString cancelLabel = QStringLiteral("إلغاء");
        // The confirming action loses something (edits, sessions): drawn in red.
        bool destructive = false;
    };

    // Asks over context's window and completes with true only when the confirming action was chosen; Escape,
    // the dialog's close control, the cancelling action and the window going away all answer false. The
    // caller must check that it still exists afterwards, as after any suspension.
    static QCoro::Task<bool> ask(QWidget* context, Question question);

    // For tests: the next ask() answers this at once without showing anything. Answers queue up, oldest
    // first; every question asked while answers are queued is kept for asked().
    static void answerNext(bool confirmed);
    static const QList<Question>& asked();
    static void resetAnswers();
    // The dialog being shown, or nullptr.
    static Confirm* current();

    ~Confirm() override;

    const Question& question() const { return m_question; }

signals:
    void answered(bool confirmed);

protected:
    void done(int result) override;

private:
    Confirm(QWidget* parent, Question question);

    Question m_question;
    bool m_answered = false;
};

} // namespace talvo::ui
