/*
 * Builds form pieces as separate widgets. field() stacks a caption, the input, an optional hint
 * and an error label, which showError fills or hides. After validation, focusFirstFailure moves
 * the focus to the first failing input and scrolls it into view.
 */
#include "FormField.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvo::ui {

QLabel* FormField::heading(const QString& text, const QString& objectName)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    label->setFont(font);
    return label;
}

QLabel* FormField::errorLabel(const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    // The service's own sentence may stand here.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #EF4444;"));
    // A hidden label takes no space in the layout, so a field keeps its compact height until an
    // error shows.
    label->hide();
    return label;
}

QLabel* FormField::hintLabel(const QString& text, const QString& objectName)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setProperty("secondary", true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}

QWidget* FormField::field(const QString& label, QLineEdit* input, QLabel* error, QLabel* hint)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* caption = new QLabel(label);
    // The caption's name follows the input's, e.g. "quantityInput" gives "quantityInputLabel".
    caption->setObjectName(input->objectName() + QStringLiteral("Label"));
    caption->setProperty("secondary", true);
    // The buddy lets a mnemonic in the caption move focus into the input; the accessible name
    // gives assistive tools the same words for it.
    caption->setBuddy(input);
    input->setAccessibleName(label);
    layout->addWidget(caption);
    layout->addWidget(input);
    if (hint) {
        layout->addWidget(hint);
    }
    layout->addWidget(error);
    return box;
}

void FormField::showError(QLabel* error, const std::optional<QString>& message)
{
    // nullopt clears the text and hides the line; an empty string still shows it.
    error->setText(message.value_or(QString()));
    error->setVisible(message.has_value());
}

bool FormField::focusFirstFailure(std::initializer_list<std::pair<QWidget*, bool>> fields)
{
    // Fields are tried in the order given, and only the first failing one gets focus.
    for (const auto& [input, failed] : fields) {
        if (failed) {
            input->setFocus(Qt::OtherFocusReason);
            // A long form scrolls: the field and the message under it come into view.
            for (QWidget* parent = input->parentWidget(); parent; parent = parent->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(parent)) {
                    // Only the nearest enclosing scroll area is asked; the 48-pixel vertical
                    // margin leaves room for the error line below the input.
                    area->ensureWidgetVisible(input, 16, 48);
                    break;
                }
            }
            return true;
        }
    }
    return false;
}

} // namespace talvo::ui
