#pragma once

#include <QFrame>

class QLineEdit;
class QToolButton;

namespace talvo::ui {

// A search text field with its search button at the end; Enter or the button submits it.
class SearchField : public QFrame
{
    Q_OBJECT

public:
    explicit SearchField(const QString& label, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);

signals:
    void submitted();

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
};

} // namespace talvo::ui
