#pragma once

#include "ui/NextPageTrigger.h"

#include <QObject>

namespace talvo::test {

// Every next-page trigger below the object has looked at its list and decided whether to ask for more: a page
// it was going to ask for has been asked for by then.
inline bool pageTriggersSettled(const QObject* root)
{
    for (const ui::NextPageTrigger* trigger : root->findChildren<ui::NextPageTrigger*>()) {
        if (trigger->isCheckPending()) {
            return false;
        }
    }
    return true;
}

} // namespace talvo::test
