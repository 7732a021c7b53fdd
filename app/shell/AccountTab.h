#pragma once

#include "session/UserSession.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace talvo {

// "حسابي": who is signed in, the pages of the account (finance, offers, staff, security) and sign-out.
class AccountTab : public QWidget
{
    Q_OBJECT

public:
    struct Pages
    {
        std::function<void()> openFinance;
        std::function<void()> openOffers;
        std::function<void()> openTeam;
        std::function<void()> openSecurity;
    };

    // The staff page's organization name: the approved warehouse name, or "المذخر".
    static QString teamOrganizationName(const UserSession& session);
    // The account card's second line: the approved warehouse name, or "حساب مذخر معتمد".
    static QString warehouseLine(const UserSession& session);

    AccountTab(const UserSession& session, Pages pages, std::function<void()> signOut, QWidget* parent = nullptr);

    // A revalidation brought fresher names for the same account.
    void setSession(const UserSession& session);

private:
    QLabel* m_name;
    QLabel* m_warehouse;
};

} // namespace talvo
