#pragma once

#include "ui/PagedList.h"

namespace talvo {

// Where the read that has just ended was served from, as the offline client published it. Valid only when
// taken as the read's own answer resumes its caller, before any other read can end.
ui::PageOrigin lastReadOrigin();

} // namespace talvo
