#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace talvo::test {

// Makes this process's local time Baghdad's (three hours ahead of UTC all year), so that a time shown in local
// time differs visibly from the UTC text it came from. Written as a POSIX rule, so no time zone database is
// needed on the machine. Call it before the first local time is read.
inline void useBaghdadTime()
{
    qputenv("TZ", QByteArrayLiteral("<+03>-3"));
    tzset();
}

} // namespace talvo::test
