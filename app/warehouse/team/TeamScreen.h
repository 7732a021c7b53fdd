#pragma once

#include "service/TeamService.h"
#include "ui/PageFrame.h"

#include <QCoroTask>
#include <QList>

class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace talvo {

// "فريق " + the organization's name: the staff accounts of the warehouse, their creation with a temporary password,
// suspension and reactivation, and new temporary passwords. Every successful action is followed by a reload of the
// list, never by a local edit. Failures are transient messages; there is no error page.
class TeamScreen : public ui::PageFrame
{
    Q_OBJECT

public:
    static inline const QString emptyText = QStringLiteral("لا يوجد موظفون مضافون بعد.");
    static inline const QString temporaryPasswordText =
        QStringLiteral("تم إصدار كلمة مرور مؤقتة وإلغاء الجلسات السابقة.");
    static inline const QString statusChangedText = QStringLiteral("تم تحديث حالة الموظف.");

    // service must outlive the screen. The first load starts at once.
    TeamScreen(TeamService& service, TeamService::Organization organization, const QString& organizationName,
               QWidget* parent = nullptr);

    bool isLoading() const { return m_loadsRunning > 0; }
    const QList<TeamMember>& members() const { return m_members; }

public slots:
    void reload();
    void addMember();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> doReload();
    void openTemporaryPasswordDialog(const TeamMember& member);
    void onTemporaryPasswordIssued();
    QCoro::Task<> doChangeStatus(TeamMember member);
    void render();
    void placeAddButton();

    TeamService& m_service;
    TeamService::Organization m_organization;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QScrollArea* m_listPage;
    QPushButton* m_addButton;
    QList<TeamMember> m_members;
    int m_loadsRunning = 0;
    int m_loadGeneration = 0;
};

} // namespace talvo
