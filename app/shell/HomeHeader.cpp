/*
 * The home header row: a brand mark, a bold title over a subtitle line, and a slot for actions
 * added from outside. The subtitle joins fixed text to the user's name with a bullet. setUserName
 * rebuilds that line, so the name can change without building the header again.
 */
#include "HomeHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace talvo {

HomeHeader::HomeHeader(const QString& subtitle, const QString& userName, QWidget* parent)
    : QWidget(parent)
    , m_subtitle(subtitle)
    , m_subtitleLabel(new QLabel)
    , m_actions(new QHBoxLayout)
{
    setObjectName(QStringLiteral("homeHeader"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#homeHeader { background: #FFFFFF; border-bottom: 1px solid #E5E7EB; }"));

    auto* mark = new QLabel(QStringLiteral("✚"));
    mark->setObjectName(QStringLiteral("brandMark"));
    mark->setAlignment(Qt::AlignCenter);
    mark->setFixedSize(44, 44);
    mark->setStyleSheet(QStringLiteral(
        "color: white; font-size: 22px; border-radius: 12px;"
        "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #2563EB, stop:1 #00B8A9);"));

    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("headerTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    // The title is one fifth larger than the label's default font; a 10-point default becomes 12
    // points.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleLabel->setFont(titleFont);
    m_subtitleLabel->setObjectName(QStringLiteral("headerSubtitle"));
    // It carries the user's name.
    m_subtitleLabel->setTextFormat(Qt::PlainText);
    m_subtitleLabel->setProperty("secondary", true);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(titleLabel);
    texts->addWidget(m_subtitleLabel);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);
    row->addWidget(mark);
    row->addLayout(texts, 1);
    // The texts take the stretch, so the actions are pushed to the far end of the row.
    row->addLayout(m_actions);
    setUserName(userName);
}

void HomeHeader::setUserName(const QString& userName)
{
    // For example, subtitle "A" and name "B" give "A • B". An empty name still leaves the bullet
    // at the end.
    m_subtitleLabel->setText(m_subtitle + QStringLiteral(" • ") + userName);
}

QString HomeHeader::subtitleText() const
{
    return m_subtitleLabel->text();
}

void HomeHeader::addAction(QWidget* action)
{
    // Actions appear in the order they are added.
    m_actions->addWidget(action);
}

} // namespace talvo
