#pragma once

#include "service/ApiClient.h"
#include "service/PageInfo.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvo {

// Reads every page of one paged list, page after page, through the client's transport (so the offline-aware
// client serves what it has saved while the service cannot be reached). Used by the exports, which need the
// whole list rather than what has been scrolled to.
class PagedReader
{
public:
    // Where an answer's paging members are (the statement keeps them inside "entries").
    using PageOf = std::function<PageInfo(const ordered_json&)>;

    // Shared between the reader and whoever watches it; both may outlive the other.
    struct Control
    {
        bool cancelled = false;
        // Pages read so far and the last page as the service announced it.
        std::function<void(qint64 pagesRead, qint64 lastPage)> onProgress;
    };

    struct Result
    {
        QList<ordered_json> pages;
        // Some page came from the offline copy instead of the service.
        bool fromCache = false;
        // The oldest saved time of those pages, as the offline client marks it.
        std::optional<QString> savedAt;
        // False when a later page could not be read because the service could not be reached.
        bool complete = true;
        bool cancelled = false;
    };

    // The first page fails as any read does. A later page that fails because the service cannot be reached
    // ends the list there (complete is false); a later page that the service refuses fails the whole read,
    // so a partial list is never taken for the whole one.
    static QCoro::Task<Result> readAll(ApiClient& api, QString path, QueryItems query, PageOf pageOf,
                                       std::shared_ptr<Control> control);
};

} // namespace talvo
