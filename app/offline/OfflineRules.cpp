/*
 * Decides, from URL paths, which reads the offline cache may keep, how long a saved answer counts
 * as fresh and how long it is kept, which section label a status shows, and which saved reads a
 * successful write makes stale. The path rules are plain substring tests on the path text, and the
 * first table that matches wins. Invalidation works on role segments instead. roleSegments cuts a
 * path down to lowercased segments starting at the role name. isInvalidatedBy then compares the
 * written URL's segments with a cached URL's segments through per-role pattern lists, and
 * isInvalidatingWrite says whether a write's kind is one those lists handle.
 */
#include "OfflineRules.h"

#include <QUrl>

#include <array>
#include <initializer_list>

namespace talvo::offline {

using namespace std::chrono_literals;

namespace {

// True when any needle occurs anywhere in the path, case-sensitively. The client passes the
// lowercased path, so the lowercase needles match whatever case the URL had.
bool containsAny(const QString& path, std::initializer_list<QLatin1StringView> needles)
{
    for (const QLatin1StringView needle : needles) {
        if (path.contains(needle)) {
            return true;
        }
    }
    return false;
}

// The substrings shared by the freshness and retention tables.
const std::initializer_list<QLatin1StringView> moneyPaths = {QLatin1StringView("/statement"),
                                                             QLatin1StringView("/cash"), QLatin1StringView("/reports")};
const std::initializer_list<QLatin1StringView> operationalPaths = {
    QLatin1StringView("/orders"),  QLatin1StringView("/assignments"), QLatin1StringView("/return-pickups"),
    QLatin1StringView("/returns"), QLatin1StringView("/dashboard"),   QLatin1StringView("/inventory"),
    QLatin1StringView("/sales")};

// One row of sectionLabel's table: a match on any of its needles selects its label.
struct LabelRow
{
    std::initializer_list<QLatin1StringView> needles;
    const char* label; // UTF-8
};

// Matches roles segments exactly: a literal, {same} (equal to W[2]) or {any}.
struct Pattern
{
    std::initializer_list<const char*> segments; // after the role segment; "{same}" and "{any}" are placeholders
};

// Example: written ["warehouse","orders","42","confirm"], cached ["warehouse","orders","42"] and
// pattern {"orders","{same}"}. The sizes agree (3 == 2 + 1), "orders" equals "orders", and {same}
// finds cached[2] == written[2] == "42", so the result is true.
bool matches(const QStringList& written, const QStringList& cached, const Pattern& pattern)
{
    // The pattern lists every segment after the role, so the cached path must have exactly that
    // many segments plus one. {"orders","{same}"} therefore never matches a longer sub-resource
    // path.
    if (cached.size() != qsizetype(pattern.segments.size()) + 1) {
        return false;
    }
    // Index 0 holds the role, which isInvalidatedBy has already compared, so matching starts at 1.
    qsizetype i = 1;
    for (const char* segment : pattern.segments) {
        const QLatin1StringView wanted(segment);
        if (wanted == QLatin1StringView("{same}")) {
            // A written path of only role and kind has no written[2], so {same} fails instead of
            // indexing past the end.
            if (written.size() < 3 || cached[i] != written[2]) {
                return false;
            }
        } else if (wanted != QLatin1StringView("{any}") && cached[i] != wanted) {
            return false;
        }
        ++i;
    }
    return true;
}

bool matchesAny(const QStringList& written, const QStringList& cached, std::initializer_list<Pattern> patterns)
{
    for (const Pattern& pattern : patterns) {
        if (matches(written, cached, pattern)) {
            return true;
        }
    }
    return false;
}

// What a stock-moving write (confirming an order, receiving a return, a direct sale) makes stale besides itself.
const std::initializer_list<Pattern> stockAndMoney = {{{"products"}},
                                                      {{"inventory", "low-stock"}},
                                                      {{"direct-sales", "products"}},
                                                      {{"products", "{any}", "movements"}},
                                                      {{"finance", "statement"}}};

// isInvalidatedBy guarantees that w and c have at least two segments and share the role, so w[1]
// and c[1] can be read. A products write clears movements only for the same product.
bool warehouseInvalidates(const QStringList& w, const QStringList& c)
{
    const QString& kind = w[1];
    const bool w3 = w.size() >= 4;
    if (kind == QLatin1StringView("products")) {
        return matchesAny(w, c,
                          {{{"dashboard"}},
                           {{"products"}},
                           {{"inventory", "low-stock"}},
                           {{"direct-sales", "products"}},
                           {{"products", "{same}", "movements"}}});
    }
    if (kind == QLatin1StringView("orders")) {
        if (matchesAny(w, c, {{{"dashboard"}}, {{"orders"}}, {{"orders", "{same}"}}})) {
            return true;
        }
        // A confirm moves stock, so ["warehouse","orders","42","confirm"] also clears every
        // product's movements (through {any}) and the finance statement. Other order writes clear
        // only order and dashboard reads.
        return w3 && w[3] == QLatin1StringView("confirm") && matchesAny(w, c, stockAndMoney);
    }
    if (kind == QLatin1StringView("returns")) {
        if (matchesAny(w, c, {{{"dashboard"}}, {{"returns"}}, {{"returns", "{same}"}}})) {
            return true;
        }
        return w3 && w[3] == QLatin1StringView("receive") && matchesAny(w, c, stockAndMoney);
    }
    if (kind == QLatin1StringView("offers")) {
        return matchesAny(w, c, {{{"offers"}}, {{"direct-sales", "products"}}});
    }
    if (kind == QLatin1StringView("direct-sales")) {
        // Any direct-sales write drops every cached direct-sales read, whatever its length.
        if (c[1] == QLatin1StringView("direct-sales")) {
            return true;
        }
        return matchesAny(w, c,
                          {{{"dashboard"}},
                           {{"products"}},
                           {{"inventory", "low-stock"}},
                           {{"products", "{any}", "movements"}},
                           {{"finance", "statement"}},
                           {{"orders"}}});
    }
    return false;
}

bool courierInvalidates(const QStringList& w, const QStringList& c)
{
    const QString& kind = w[1];
    if (kind == QLatin1StringView("assignments")) {
        if (matchesAny(w, c, {{{"dashboard"}}, {{"assignments"}}, {{"assignments", "{same}"}}})) {
            return true;
        }
        // Delivering an assignment also makes the cash and daily-closing reads stale.
        return w.size() >= 4 && w[3] == QLatin1StringView("deliver") &&
               matchesAny(w, c, {{{"cash"}}, {{"daily-closing"}}});
    }
    if (kind == QLatin1StringView("return-pickups")) {
        return matchesAny(w, c, {{{"dashboard"}}, {{"return-pickups"}}, {{"return-pickups", "{same}"}}});
    }
    if (kind == QLatin1StringView("cash") || kind == QLatin1StringView("daily-closing")) {
        return matchesAny(w, c, {{{"dashboard"}}, {{"cash"}}, {{"daily-closing"}}});
    }
    return false;
}

} // namespace

bool isCacheablePath(const QString& path)
{
    // A path containing any of these substrings is never saved or served from the cache; every
    // other path is cacheable.
    return !containsAny(path, {QLatin1StringView("/auth/"), QLatin1StringView("delivery-otp"),
                               QLatin1StringView("/notifications"), QLatin1StringView("/mobile/app-version"),
                               QLatin1StringView("/organization-location")});
}

bool isWriteMethod(const QByteArray& method)
{
    // Upper-cased first, so "post" counts as a write; GET and any method not listed count as
    // reads.
    const QByteArray upper = method.toUpper();
    return upper == "POST" || upper == "PUT" || upper == "PATCH" || upper == "DELETE";
}

std::chrono::seconds freshnessWindow(const QString& path)
{
    // The first matching table wins, so its order settles overlaps. "/warehouse/reports/orders"
    // contains both "/reports" and "/orders" and gets 5 minutes, not 15. An answer older than its
    // window is served as stale, not refused.
    if (containsAny(path, {QLatin1StringView("warehouse-products"), QLatin1StringView("/products"),
                           QLatin1StringView("/warehouses"), QLatin1StringView("master-products")})) {
        return 24h;
    }
    if (containsAny(path, moneyPaths)) {
        return 5min;
    }
    if (containsAny(path, operationalPaths)) {
        return 15min;
    }
    return 30min;
}

std::chrono::seconds retentionWindow(const QString& path)
{
    // Retention has no catalogue tier: a products path falls through to 30 days unless it also
    // holds a money or operational substring.
    if (containsAny(path, moneyPaths)) {
        return 24h;
    }
    if (containsAny(path, operationalPaths)) {
        return std::chrono::days{7};
    }
    return std::chrono::days{30};
}

QString sectionLabel(const QString& path)
{
    static const std::array<LabelRow, 14> rows = {{
        {{QLatin1StringView("warehouse-products"), QLatin1StringView("master-products")}, "كتالوج الأدوية"},
        {{QLatin1StringView("/warehouses")}, "قائمة المذاخر"},
        {{QLatin1StringView("/inventory")}, "المخزون"},
        {{QLatin1StringView("/assignments")}, "مهام التوصيل"},
        {{QLatin1StringView("/return-pickups")}, "مهام المرتجعات"},
        {{QLatin1StringView("/orders")}, "الطلبات"},
        {{QLatin1StringView("/returns")}, "المرتجعات"},
        {{QLatin1StringView("/dashboard")}, "لوحة المتابعة"},
        {{QLatin1StringView("/statement")}, "كشف الحساب"},
        {{QLatin1StringView("/cash")}, "التحصيلات"},
        {{QLatin1StringView("/reports")}, "التقارير"},
        {{QLatin1StringView("/sales")}, "المبيعات"},
        {{QLatin1StringView("/offers")}, "العروض"},
        {{QLatin1StringView("/replenishment")}, "الشراء الذكي"},
    }};
    // Rows are tried in order, and the first row with a matching needle gives the label. A path
    // that matches no row gets the generic fallback label.
    for (const LabelRow& row : rows) {
        if (containsAny(path, row.needles)) {
            return QString::fromUtf8(row.label);
        }
    }
    return QStringLiteral("البيانات المحفوظة");
}

QStringList roleSegments(const QString& url)
{
    return roleSegmentsOfPath(QUrl(url).path());
}

QStringList roleSegmentsOfPath(const QString& path)
{
    // Empty segments from leading, trailing or doubled slashes are dropped and each segment is
    // lowercased. "/api//Warehouse/Orders/42/" becomes api, warehouse, orders, 42 before the role
    // is searched for.
    const QStringList all = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList lower;
    lower.reserve(all.size());
    for (const QString& segment : all) {
        lower.append(segment.toLower());
    }
    // "warehouse" is searched for first, so a path holding both role names is cut at "warehouse"
    // even when "courier" comes earlier. The result keeps the role as element 0, and it is empty
    // when neither role appears.
    for (const QLatin1StringView role : {QLatin1StringView("warehouse"), QLatin1StringView("courier")}) {
        const qsizetype first = lower.indexOf(role);
        if (first >= 0) {
            return lower.mid(first);
        }
    }
    return {};
}

bool isInvalidatingWrite(const QStringList& written)
{
    // Without a kind segment after the role, no rule applies.
    if (written.size() < 2) {
        return false;
    }
    // These kinds match the branches of warehouseInvalidates and courierInvalidates; a write of
    // any other kind invalidates nothing.
    static const QStringList warehouseKinds = {QStringLiteral("products"), QStringLiteral("orders"),
                                               QStringLiteral("returns"), QStringLiteral("offers"),
                                               QStringLiteral("direct-sales")};
    static const QStringList courierKinds = {QStringLiteral("assignments"), QStringLiteral("return-pickups"),
                                             QStringLiteral("cash"), QStringLiteral("daily-closing")};
    if (written[0] == QLatin1StringView("warehouse")) {
        return warehouseKinds.contains(written[1]);
    }
    if (written[0] == QLatin1StringView("courier")) {
        return courierKinds.contains(written[1]);
    }
    return false;
}

bool isInvalidatedBy(const QStringList& written, const QStringList& cached)
{
    // Both sides need a role and a kind, and a write only affects cached reads of its own role, so
    // a warehouse write never clears a courier read.
    if (written.size() < 2 || cached.size() < 2 || cached[0] != written[0]) {
        return false;
    }
    if (written[0] == QLatin1StringView("warehouse")) {
        return warehouseInvalidates(written, cached);
    }
    if (written[0] == QLatin1StringView("courier")) {
        return courierInvalidates(written, cached);
    }
    return false;
}

} // namespace talvo::offline
