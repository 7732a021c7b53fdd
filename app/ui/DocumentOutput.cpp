/*
 * Prints or saves a document through the installed printing service and reports the result over
 * the screen as a transient message. The screen is guarded by a QPointer across the blocking
 * dialog.
 */
#include "DocumentOutput.h"

#include "platform/Printing.h"
#include "ui/TransientMessage.h"

#include <QPointer>
#include <QWidget>

namespace talvo::ui {

namespace {
void tell(const QPointer<QWidget>& context, Printing::Outcome outcome, const QString& done, const QString& failed)
{
    // The dialogs run their own event loop: the screen may have gone meanwhile.
    if (!context || outcome == Printing::Outcome::cancelled) {
        // A cancelled dialog, or a screen gone while it ran, gets no message.
        return;
    }
    TransientMessage::show(context, outcome == Printing::Outcome::done ? done : failed);
}
} // namespace

void DocumentOutput::print(QWidget* context, const PrintableDocument& document)
{
    Printing* printing = Printing::installed();
    // No service installed, or one that reports itself unavailable, answers with the unavailable
    // message before any dialog opens.
    if (!printing || !printing->isAvailable()) {
        TransientMessage::show(context, unavailableMessage);
        return;
    }
    QPointer<QWidget> guarded(context);
    // A null context gives the dialog no parent window.
    const Printing::Outcome outcome = printing->print(context ? context->window() : nullptr, document);
    tell(guarded, outcome, printedMessage, printFailedMessage);
}

void DocumentOutput::savePdf(QWidget* context, const PrintableDocument& document)
{
    Printing* printing = Printing::installed();
    if (!printing || !printing->isAvailable()) {
        TransientMessage::show(context, unavailableMessage);
        return;
    }
    QPointer<QWidget> guarded(context);
    const Printing::Outcome outcome = printing->savePdf(context ? context->window() : nullptr, document);
    tell(guarded, outcome, savedMessage, saveFailedMessage);
}

} // namespace talvo::ui
