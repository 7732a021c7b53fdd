#pragma once

#include "session/UserSession.h"

#include <QWidget>

#include <functional>

namespace talvo {

class HomeHeader;

// What a signed-in user sees until the workplace behind the location gate is in place: the header
// with the user's name and a way to sign out.
class SignedInPage : public QWidget
{
    Q_OBJECT

public:
    SignedInPage(const UserSession& session, std::function<void()> signOut, QWidget* parent = nullptr);

    void setSession(const UserSession& session);
    HomeHeader* header() const { return m_header; }

private:
    HomeHeader* m_header;
};

} // namespace talvo
