#pragma once

#include <QString>

namespace talvo {

// Whole Iraqi dinars with "," between groups of three and the currency suffix: 1250000 gives "1,250,000 د.ع".
QString formatIqd(qint64 amount);

} // namespace talvo
