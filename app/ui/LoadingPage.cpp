/*
 * Builds the loading page: one busy progress bar, 220 pixels wide, centred between two equal
 * stretches.
 */
#include "LoadingPage.h"

#include <QProgressBar>
#include <QVBoxLayout>

namespace talvo::ui {

LoadingPage::LoadingPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingPage"));
    auto* progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("loadingIndicator"));
    // A range of 0 to 0 makes the bar busy, with no value to show.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(220);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace talvo::ui
