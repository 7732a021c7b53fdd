#pragma once

#include <QFrame>

#include <optional>

class QLabel;

namespace talvo {

// The last scanned code under the home header, on every tab: copy it, or hide it (which clears the holder).
// It takes no space while the holder is empty.
class ScannedBarcodeBanner : public QFrame
{
    Q_OBJECT

public:
    explicit ScannedBarcodeBanner(QWidget* parent = nullptr);

    QString shownText() const;

public slots:
    void copy();
    void dismiss();

private:
    void follow(const std::optional<QString>& value);

    QLabel* m_text;
};

} // namespace talvo
