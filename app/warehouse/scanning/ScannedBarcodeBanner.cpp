/*
 * Shows the app-wide scanned barcode as a strip with copy and hide buttons, mirroring
 * ScannedBarcodeHolder. It follows valueChanged and applies the holder's current value at
 * construction, so the strip is visible exactly while the holder has a value. Hiding clears the
 * holder itself rather than only this widget, so every banner following the holder is affected.
 */
#include "ScannedBarcodeBanner.h"

#include "ui/Icons.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/scanning/ScannedBarcodeHolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace talvo {

ScannedBarcodeBanner::ScannedBarcodeBanner(QWidget* parent) : QFrame(parent), m_text(new QLabel)
{
    setObjectName(QStringLiteral("scannedBarcodeBanner"));
    setStyleSheet(QStringLiteral("QFrame#scannedBarcodeBanner { background: #E6F8F6; border-bottom: 1px solid #A7E5DF; }"
                                 "QPushButton { padding: 4px 14px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(28, 8, 28, 8);
    row->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(ui::Icons::make(ui::Icons::Shape::barcode, ui::colors::selected).pixmap(24, 24));
    m_text->setObjectName(QStringLiteral("scannedText"));
    // A scanned code is whatever the label printed on the box says.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = m_text->font();
    font.setWeight(QFont::DemiBold);
    m_text->setFont(font);
    auto* copyButton = new QPushButton(QStringLiteral("نسخ"));
    copyButton->setObjectName(QStringLiteral("copyButton"));
    copyButton->setCursor(Qt::PointingHandCursor);
    auto* hideButton = new QPushButton(QStringLiteral("إخفاء"));
    hideButton->setObjectName(QStringLiteral("hideButton"));
    hideButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(icon);
    row->addWidget(m_text, 1);
    row->addWidget(copyButton);
    row->addWidget(hideButton);
    connect(copyButton, &QPushButton::clicked, this, &ScannedBarcodeBanner::copy);
    connect(hideButton, &QPushButton::clicked, this, &ScannedBarcodeBanner::dismiss);

    ScannedBarcodeHolder& holder = ScannedBarcodeHolder::instance();
    connect(&holder, &ScannedBarcodeHolder::valueChanged, this, &ScannedBarcodeBanner::follow);
    follow(holder.value());
}

QString ScannedBarcodeBanner::shownText() const
{
    // Empty when the banner is hidden relative to its parent. The label can still hold an old code
    // then, because follow leaves the text alone on none.
    return isVisibleTo(parentWidget()) ? m_text->text() : QString();
}

void ScannedBarcodeBanner::follow(const std::optional<QString>& value)
{
    // On none only visibility changes, and the label keeps its last text.
    if (value) {
        m_text->setText(QStringLiteral("تم مسح الباركود: ") + *value);
    }
    setVisible(value.has_value());
}

void ScannedBarcodeBanner::copy()
{
    // Reads the holder rather than the label, so the clipboard gets the bare code without the
    // label's prefix.
    const std::optional<QString>& value = ScannedBarcodeHolder::instance().value();
    if (!value) {
        return;
    }
    QGuiApplication::clipboard()->setText(*value);
    ui::TransientMessage::show(this, QStringLiteral("تم نسخ الباركود."));
}

void ScannedBarcodeBanner::dismiss()
{
    // Does not hide the banner directly. Visibility follows whatever value the holder reports
    // through valueChanged.
    ScannedBarcodeHolder::instance().setValue(std::nullopt);
}

} // namespace talvo
