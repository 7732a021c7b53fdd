#pragma once

#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QWidget;

namespace talvo::ui {

// The pieces typed forms share: a heading, and a field with its label above and its message under it.
class FormField
{
public:
    static QLabel* heading(const QString& text, const QString& objectName);
    // A red message line, hidden until it has something to say.
    static QLabel* errorLabel(const QString& objectName);
    // A small secondary line under a field (what the field expects); the error takes its place when shown.
    static QLabel* hintLabel(const QString& text, const QString& objectName);
    static QWidget* field(const QString& label, QLineEdit* input, QLabel* error, QLabel* hint = nullptr);
    static void showError(QLabel* error, const std::optional<QString>& message);
    // After a check, the focus goes into the first field that failed it, so the user types the correction at
    // once. Answers whether any field failed.
    static bool focusFirstFailure(std::initializer_list<std::pair<QWidget*, bool>> fields);
};

} // namespace talvo::ui
