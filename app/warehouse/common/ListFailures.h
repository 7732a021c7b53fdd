#pragma once

#include "ui/PagedList.h"

namespace talvo {

// For lists whose old rows stay on any failure but the service's refusal: only that refusal replaces the list
// with its message; any other failure (nothing cached while the service is out of reach, a member of the wrong
// type) leaves the rows shown before, and the offline banner speaks for them. Each quiet failure is logged under
// the list's name.
ui::PagedListBase::FailureFilter quietUnlessRefused(const char* list);

} // namespace talvo
