#pragma once

#include "service/JsonRules.h"
#include "service/PageInfo.h"

#include <QList>

namespace talvo {

// One page of a paged list: its rows from "data", in the service's order, and where the page stands.
template<typename T>
struct ListPage
{
    QList<T> items;
    PageInfo page;

    // parse reads one element of "data" (and raises JsonTypeError for a member of the wrong type).
    template<typename Parse>
    static ListPage read(const ordered_json& answer, Parse parse)
    {
        ListPage result;
        for (const auto& element : jsonList(answer, "data")) {
            result.items.append(parse(element));
        }
        result.page = PageInfo::parse(answer);
        return result;
    }

    // A page that is not the one asked for (a service that ignores "page" answers page 1 again) ends the
    // list, so the same rows are never appended twice and scrolling cannot ask forever.
    bool answers(qint64 askedPage) const { return page.currentPage == askedPage; }
};

} // namespace talvo
