#pragma once

#include <QObject>

class QAbstractButton;
class QDialog;

namespace talvo::ui {

// Keys for forms that a barcode gun types into: a gun ends every scan with Enter, so Enter must never submit a
// half-filled form. Enter in a field moves to the next field; Ctrl+Enter, or the submit button itself, submits.
// No button of the dialog is a default button afterwards.
class FormKeys : public QObject
{
    Q_OBJECT

public:
    static void install(QDialog* dialog, QAbstractButton* submit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FormKeys(QDialog* dialog, QAbstractButton* submit);

    QDialog* m_dialog;
    QAbstractButton* m_submit;
};

} // namespace talvo::ui
