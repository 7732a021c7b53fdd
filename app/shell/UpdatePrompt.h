#pragma once

#include "shell/AppVersionCheck.h"

#include <QDialog>

namespace talvo {

class UrlLauncher;

// The answer of the version check as a modal dialog; a forced update cannot be closed at all.
class UpdatePrompt : public QDialog
{
    Q_OBJECT

public:
    static inline const QString forcedTitle = QStringLiteral("تحديث إلزامي");
    static inline const QString optionalTitle = QStringLiteral("يتوفر تحديث جديد");
    static inline const QString defaultNotes = QStringLiteral("يتضمن التحديث تحسينات واستقراراً أفضل.");

    // Opens the dialog over parent when there is something to say; nullptr otherwise.
    static UpdatePrompt* present(QWidget* parent, const AppVersionInfo& info, UrlLauncher* launcher);
    static QString bodyText(const AppVersionInfo& info);

    UpdatePrompt(const AppVersionInfo& info, UrlLauncher* launcher, QWidget* parent = nullptr);
    bool isForced() const { return m_info.forced; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openUpdateAddress();

    AppVersionInfo m_info;
    UrlLauncher* m_launcher;
};

} // namespace talvo
