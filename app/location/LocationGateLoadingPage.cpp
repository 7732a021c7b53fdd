/*
 * Builds the page shown while a check runs: an endless progress bar centred above the waiting
 * text, with equal stretches above and below keeping both in the vertical middle.
 */
#include "LocationGateLoadingPage.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace talvo {

LocationGateLoadingPage::LocationGateLoadingPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("locationGateLoading"));
    auto* progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("loadingIndicator"));
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(220);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("locationGateLoadingText"));
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("secondary", true);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(label);
    layout->addStretch();
}

} // namespace talvo
