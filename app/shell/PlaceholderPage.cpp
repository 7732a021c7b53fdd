/*
 * Shows the not-available message inside a closable page frame; makeContent builds that message
 * alone, centred between two stretches, so a tab can show it too.
 */
#include "PlaceholderPage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talvo {

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent)
    : ui::PageFrame(title, parent)
{
    setContent(makeContent());
}

QWidget* PlaceholderPage::makeContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("notAvailable"));
    auto* text = new QLabel(notAvailableText);
    text->setProperty("secondary", true);
    text->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(content);
    layout->addStretch();
    layout->addWidget(text);
    layout->addStretch();
    return content;
}

} // namespace talvo
