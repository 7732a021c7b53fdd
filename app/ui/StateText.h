#pragma once

#include <QString>

class QLabel;

namespace talvo::ui {

// The secondary text centred in a list's place while the list cannot be shown: its error, or its emptiness.
class StateText
{
public:
    static QLabel* make(const QString& objectName);
};

} // namespace talvo::ui
