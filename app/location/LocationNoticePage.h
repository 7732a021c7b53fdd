#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace talvo {

// A card in the middle of the gate: a title, a message, the page's buttons and a sign-out text button below
// them. The gate's error view and the permission guard's page are both one.
class LocationNoticePage : public QWidget
{
    Q_OBJECT

public:
    // The labels get these object names, so each page's texts can be told apart.
    LocationNoticePage(const QString& titleName, const QString& messageName, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    QLabel* message() const { return m_message; }
    QPushButton* signOutButton() const { return m_signOut; }
    // Above the sign-out button, in the order added.
    void addControl(QWidget* control);

private:
    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_signOut;
    QVBoxLayout* m_controls;
};

} // namespace talvo
