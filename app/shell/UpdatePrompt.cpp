#include "UpdatePrompt.h"

#include "platform/UrlLauncher.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace talvo {

namespace {

// Covers a window, swallows its mouse and keyboard input and brings the prompt back to the front when the user
// reaches for the window; lives as long as the prompt.
class InputBarrier : public QWidget
{
public:
    InputBarrier(QWidget* window, QWidget* prompt) : QWidget(window), m_prompt(prompt)
    {
        setObjectName(QStringLiteral("updateBarrier"));
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(window->rect());
        window->installEventFilter(this);
        connect(prompt, &QObject::destroyed, this, &QObject::deleteLater);
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (watched == parent() && event->type() == QEvent::ChildAdded) {
            // Pages opened later would otherwise lie above the barrier.
            QTimer::singleShot(0, this, [this] { raise(); });
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, 90));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (m_prompt) {
            m_prompt->raise();
            m_prompt->activateWindow();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }
    bool focusNextPrevChild(bool) override { return false; }

private:
    QPointer<QWidget> m_prompt;
};

} // namespace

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
    if (!info.forced || !parent) {
        prompt->open();
        return prompt;
    }
    // A modal window makes the system refuse to close the window below it, and a forced prompt never goes:
    // the program could then not be closed at all. So the prompt is not modal to the system; a barrier over
    // the window keeps the program from being used instead, and closing the window still ends the program.
    prompt->setWindowModality(Qt::NonModal);
    new InputBarrier(parent->window(), prompt);
    prompt->show();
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
    // The version and release notes are the service's.
    body->setTextFormat(Qt::PlainText);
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
