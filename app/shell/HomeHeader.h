#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace talvo {

// The brand mark, the title and "subtitle • user name" across the top of the signed-in pages,
// with room for the page's own action buttons at the far end.
class HomeHeader : public QWidget
{
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("تالفو فارما للمذاخر");

    HomeHeader(const QString& subtitle, const QString& userName, QWidget* parent = nullptr);

    void setUserName(const QString& userName);
    QString subtitleText() const;
    void addAction(QWidget* action);

private:
    QString m_subtitle;
    QLabel* m_subtitleLabel;
    QHBoxLayout* m_actions;
};

} // namespace talvo
