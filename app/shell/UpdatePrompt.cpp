#include "UpdatePrompt.h"

#include "platform/UrlLauncher.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace talvo {

QString UpdatePrompt::bodyText(const AppVersionInfo& info)
{
    QString text;
    if (!info.latestVersion.isEmpty()) {
        text = QStringLiteral("الإصدار ") + info.latestVersion + QLatin1Char('\n');
    }
    text += info.releaseNotes.isEmpty() ? defaultNotes : info.releaseNotes;
    return text;
}

UpdatePrompt* UpdatePrompt::present(QWidget* parent, const AppVersionInfo& info, UrlLauncher* launcher)
{
    if (!info.updateAvailable && !info.forced) {
        return nullptr;
    }
    auto* prompt = new UpdatePrompt(info, launcher, parent);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->open();
    return prompt;
}

UpdatePrompt::UpdatePrompt(const AppVersionInfo& info, UrlLauncher* launcher, QWidget* parent)
    : QDialog(parent)
    , m_info(info)
    , m_launcher(launcher)
{
    setObjectName(QStringLiteral("updatePrompt"));
    setModal(true);
    setWindowTitle(info.forced ? forcedTitle : optionalTitle);
    if (info.forced) {
        // No close control: the only way on is an updated program.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    setMinimumWidth(420);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle());
    title->setObjectName(QStringLiteral("updateTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    title->setFont(titleFont);
    auto* body = new QLabel(bodyText(info));
    body->setObjectName(QStringLiteral("updateText"));
    body->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(body);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    if (!info.forced) {
        auto* later = new QPushButton(QStringLiteral("لاحقاً"));
        later->setObjectName(QStringLiteral("updateLaterButton"));
        connect(later, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(later);
    }
    auto* now = new QPushButton(QStringLiteral("تحديث الآن"));
    now->setObjectName(QStringLiteral("updateNowButton"));
    now->setProperty("primary", true);
    now->setDefault(true);
    connect(now, &QPushButton::clicked, this, &UpdatePrompt::openUpdateAddress);
    buttons->addWidget(now);
    layout->addLayout(buttons);
}

void UpdatePrompt::openUpdateAddress()
{
    // The dialog stays open: the user may come back after the download.
    const QUrl url(m_info.updateUrl, QUrl::StrictMode);
    if (m_launcher && url.isValid() && !url.scheme().isEmpty()) {
        m_launcher->openExternal(url);
    }
}

void UpdatePrompt::reject()
{
    if (!m_info.forced) {
        QDialog::reject();
    }
}

void UpdatePrompt::closeEvent(QCloseEvent* event)
{
    if (m_info.forced) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void UpdatePrompt::keyPressEvent(QKeyEvent* event)
{
    if (m_info.forced && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace talvo
