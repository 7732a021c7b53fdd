#pragma once

#include "session/UserSession.h"

#include <QWidget>

#include <functional>

namespace talvo {

class HomeHeader;

// Shown instead of the workplace while the user's warehouse awaits approval; only sign-out is offered.
class PendingApprovalScreen : public QWidget
{
    Q_OBJECT

public:
    PendingApprovalScreen(const UserSession& session, std::function<void()> signOut, QWidget* parent = nullptr);
    HomeHeader* header() const { return m_header; }

private:
    HomeHeader* m_header;
};

} // namespace talvo
