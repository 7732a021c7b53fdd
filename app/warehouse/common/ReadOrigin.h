#pragma once

#include "core/HttpMessage.h"
#include "ui/PagedList.h"

namespace talvo {

// Where the read that has just ended was served from, as the offline client published it. Valid only when
// taken as the read's own answer resumes its caller, before any other read can end.
ui::PageOrigin lastReadOrigin();

// Where one answer was served from, as its own headers say: the offline client marks a saved copy and the time
// it was saved. Holds whatever other reads end meanwhile.
ui::PageOrigin readOriginOf(const HttpHeaders& headers);

} // namespace talvo
