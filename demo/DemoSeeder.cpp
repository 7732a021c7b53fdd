/*
 * Creates the demo schema and fills it with one interrelated data set inside a single transaction.
 * seed() first plans everything in memory: warehouses, pharmacies, users, catalogue, stock rows,
 * stock movements, orders, returns and ledger events. It then replays the movements in time order,
 * clamping each outgoing quantity to the stock on hand at that moment, and only after that writes
 * rows, so stock_before/stock_after chain up and order totals match the quantities actually
 * confirmed. Every random choice made here comes from a fixed-seed SplitMix64 generator whose
 * draws depend only on scale. createSchema must run before seed.
 */
#include "DemoSeeder.h"

#include "Credentials.h"
#include "Database.h"
#include "DemoClock.h"
#include "SeedCatalog.h"
#include "Transaction.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace talvo::demo {

namespace {

// Durations in seconds, used as offsets from the current time.
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// SplitMix64: tiny, fast and identical on every platform, unlike the standard distributions.
class SeedRandom
{
public:
    explicit SeedRandom(std::uint64_t seed) : m_state(seed) {}
    // Each call advances the state by a fixed step and then mixes it, so one seed always yields
    // the same sequence on every platform.
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A whole number from low to high, both included.
    std::int64_t between(std::int64_t low, std::int64_t high)
    {
        // The range holds high - low + 1 values, so between(1, 100) gives 1..100 and between(0, 0)
        // always gives 0. high must not be below low.
        return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // Success on draws 1..percent, so chance(10) holds for roughly one call in ten and chance(0)
    // never holds.
    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    std::uint64_t m_state;
};

// One seed login. warehouse selects its organisation, suspended goes into the membership status
// rather than the user row, and shows is printed by accounts() to describe what that login
// demonstrates.
struct Account
{
    const char* name;
    const char* phone;
    const char* password;
    const char* email;
    const char* role;
    const char* jobTitle;
    int warehouse; // index into kWarehouses
    bool mustChangePassword;
    bool suspended;
    const char* shows;
};

// Coordinates are written only when locationVerified is set; the unverified warehouse stores
// NULLs.
struct Warehouse
{
    const char* name;
    const char* status;
    const char* address;
    const char* phone;
    bool locationVerified;
    double latitude;
    double longitude;
};

// The order matters: Account::warehouse indexes this array, warehouseIds follows it, and index 0
// is the warehouse that receives every order, return, ledger entry and offer.
constexpr Warehouse kWarehouses[] = {
    {"مذخر الرافدين للأدوية", "approved", "بغداد - شارع السعدون، عمارة الرافدين، الطابق الأرضي", "07701000100", true,
     33.3152, 44.4219},
    {"مذخر النخيل الطبي", "pending", "البصرة - حي الجزائر، شارع الاستقلال", "07801000200", true, 30.5085, 47.7804},
    {"مذخر دجلة للتجهيزات الدوائية", "approved", "الموصل - حي الزهور، قرب دوار المثنى", "07901000300", false, 0, 0},
};

// Demo-only credentials: they exist solely in this seed data, are printed by --print-accounts and are stored,
// like every other password, only as argon2id hashes.
constexpr Account kAccounts[] = {
    {"أحمد كريم الساعدي", "07701234567", "Rafidain@2025", "ahmed.alsaadi@rafidain-pharma.iq", "warehouse_manager",
     "مدير المذخر", 0, false, false,
     "مدير مذخر معتمد بموقع مُتحقق منه: كل الشاشات والطلبات والمخزون والمرتجعات والعروض والحساب المالي والموظفين"},
    {"زينب علي حسين", "07702345678", "Zainab@2025", "zainab.hussein@rafidain-pharma.iq", "warehouse_pharmacist",
     "صيدلانية مسؤولة", 0, false, false,
     "صيدلانية في المذخر نفسه: الطلبات والمخزون والمرتجعات، دون إدارة الموظفين أو الحساب المالي"},
    {"مصطفى جاسم محمد", "07703456789", "Temp@4567", nullptr, "warehouse_storekeeper", "أمين مخزن", 0, true, false,
     "أمين مخزن بكلمة مرور مؤقتة: يُطلب منه تغيير كلمة المرور قبل أي عمل"},
    {"سارة عبد الله ناصر", "07704567890", "Sara@2025", "sara.nasser@rafidain-pharma.iq", "warehouse_accountant",
     "محاسبة", 0, false, true, "محاسبة حسابها موقوف: يُرفض دخولها، وتظهر موقوفة في قائمة الموظفين"},
    {"علي حسن الموسوي", "07811234567", "Nakheel@2025", "ali.almousawi@nakheel-med.iq", "warehouse_manager",
     "مدير المذخر", 1, false, false, "مدير مذخر بانتظار موافقة الإدارة: شاشة انتظار الاعتماد"},
    {"حيدر عباس الجبوري", "07901234567", "Dijla@2025", nullptr, "warehouse_manager", "مدير المذخر", 2, false, false,
     "مدير مذخر معتمد لم يُثبَّت موقعه بعد: شاشة تثبيت موقع المنشأة"},
};

// Planned warehouse_products row. id is filled only after its INSERT. stock is recomputed by the
// movement replay. low rows are kept out of orders and given a minimum above their available
// stock.
struct StockRow
{
    std::int64_t id = 0;
    std::int64_t warehouseId = 0;
    std::int64_t productId = 0;
    std::string name;
    std::optional<std::string> sku;
    std::int64_t stock = 0;
    std::int64_t reserved = 0;
    std::int64_t minimum = 0;
    std::int64_t price = 0;
    bool low = false;
};

struct OrderLine
{
    std::int64_t id = 0;
    // Index into the rows vector, not a database id.
    std::size_t row = 0;
    std::int64_t requested = 0;
    // Empty until the order is reviewed. The replay later overwrites it with the sale quantity
    // that stock could actually cover.
    std::optional<std::int64_t> confirmed;
};

struct Order
{
    std::int64_t id = 0;
    std::string number;
    std::int64_t pharmacyId = 0;
    std::string status;
    std::string packing;
    std::int64_t createdAt = 0;
    std::int64_t confirmedAt = 0;
    std::int64_t updatedAt = 0;
    std::string notes;
    std::vector<OrderLine> lines;
    std::int64_t total = 0;
};

// One planned stock_movements row. line points into an Order's lines so the replay can write a
// clamped sale back. The orders vector and each order's lines are not resized after these pointers
// are taken, so the pointers stay valid.
struct Movement
{
    std::int64_t at = 0;
    std::size_t row = 0;
    std::string type;
    std::int64_t delta = 0; // "sale", "adjustment_out", "return_out": the wanted quantity, clamped to the stock
    std::string reason;
    std::string referenceType;
    std::int64_t referenceId = 0;
    std::int64_t userId = 0;
    OrderLine* line = nullptr;
};

// One planned ledger line. amount is signed: sales are positive, and returns, commissions and
// settlements are negative.
struct LedgerEvent
{
    std::int64_t at = 0;
    std::string type;
    std::string description;
    std::string document;
    std::int64_t amount = 0;
    std::string referenceType;
    std::int64_t referenceId = 0;
};

// Turns YYYY-MM-DD into YYYYMMDD for document numbers.
std::string compactDate(std::int64_t at)
{
    std::string d = DemoClock::date(at);
    d.erase(std::remove(d.begin(), d.end(), '-'), d.end());
    return d;
}

// Zero-pads to width: padded(7, 4) gives "0007". Wider values are not cut, so padded(12345, 4)
// gives "12345".
std::string padded(std::int64_t value, int width)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
    return buffer;
}

} // namespace

DemoSeeder::DemoSeeder(Database& db) : m_db(db) {}

// IF NOT EXISTS lets this run again on an existing file without error. Foreign keys are enforced
// by the connection, so seed must insert parents before children.
void DemoSeeder::createSchema()
{
    m_db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY, name TEXT NOT NULL, phone TEXT NOT NULL UNIQUE, email TEXT,
    password_hash TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'active',
    must_change_password INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS organizations (
    id INTEGER PRIMARY KEY, type TEXT NOT NULL, name_ar TEXT NOT NULL, status TEXT NOT NULL, phone TEXT,
    address TEXT, location_verified INTEGER NOT NULL DEFAULT 0, location_verified_at TEXT, latitude REAL,
    longitude REAL, accuracy_meters REAL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS memberships (
    id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
    organization_id INTEGER NOT NULL REFERENCES organizations(id), role TEXT NOT NULL, job_title TEXT,
    status TEXT NOT NULL DEFAULT 'active', created_at TEXT NOT NULL, UNIQUE (user_id, organization_id));
CREATE TABLE IF NOT EXISTS access_tokens (
    id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id), digest TEXT NOT NULL UNIQUE,
    device_name TEXT NOT NULL, created_at TEXT NOT NULL, last_used_at TEXT);
CREATE TABLE IF NOT EXISTS products (
    id INTEGER PRIMARY KEY, trade_name_ar TEXT NOT NULL, name_ar TEXT NOT NULL, scientific_name_ar TEXT,
    scientific_name TEXT, strength TEXT, dosage_form TEXT, pack_size TEXT, barcode TEXT UNIQUE,
    manufacturer_ar TEXT, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS warehouse_products (
    id INTEGER PRIMARY KEY, warehouse_id INTEGER NOT NULL REFERENCES organizations(id),
    product_id INTEGER NOT NULL REFERENCES products(id), sku TEXT, stock_quantity INTEGER NOT NULL,
    reserved_quantity INTEGER NOT NULL DEFAULT 0, minimum_stock_quantity INTEGER NOT NULL DEFAULT 0,
    unit_price_iqd INTEGER NOT NULL, cost_price_iqd INTEGER, bonus_quantity INTEGER NOT NULL DEFAULT 0,
    shelf_location TEXT, expiry_date TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
    UNIQUE (warehouse_id, product_id));
CREATE TABLE IF NOT EXISTS stock_movements (
    id INTEGER PRIMARY KEY, warehouse_product_id INTEGER NOT NULL REFERENCES warehouse_products(id),
    movement_type TEXT NOT NULL, quantity_delta INTEGER NOT NULL, stock_before INTEGER NOT NULL,
    stock_after INTEGER NOT NULL, reason TEXT, reference_type TEXT, reference_id INTEGER,
    created_by INTEGER REFERENCES users(id), created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS orders (
    id INTEGER PRIMARY KEY, order_number TEXT NOT NULL UNIQUE, warehouse_id INTEGER NOT NULL REFERENCES organizations(id),
    pharmacy_id INTEGER NOT NULL REFERENCES organizations(id), status TEXT NOT NULL, packing_status TEXT NOT NULL,
    total_iqd INTEGER NOT NULL, warehouse_notes TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
    confirmed_at TEXT);
CREATE TABLE IF NOT EXISTS order_items (
    id INTEGER PRIMARY KEY, order_id INTEGER NOT NULL REFERENCES orders(id),
    warehouse_product_id INTEGER NOT NULL REFERENCES warehouse_products(id), product_name_snapshot TEXT NOT NULL,
    requested_quantity INTEGER NOT NULL, confirmed_quantity INTEGER, unit_price_iqd INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS returns (
    id INTEGER PRIMARY KEY, return_number TEXT NOT NULL UNIQUE, warehouse_id INTEGER NOT NULL REFERENCES organizations(id),
    pharmacy_id INTEGER NOT NULL REFERENCES organizations(id), order_id INTEGER REFERENCES orders(id),
    status TEXT NOT NULL, reason TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS return_items (
    id INTEGER PRIMARY KEY, return_id INTEGER NOT NULL REFERENCES returns(id),
    warehouse_product_id INTEGER NOT NULL REFERENCES warehouse_products(id), product_name_snapshot TEXT NOT NULL,
    requested_quantity INTEGER NOT NULL, approved_quantity INTEGER, received_quantity INTEGER,
    unit_price_iqd INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS offers (
    id INTEGER PRIMARY KEY, warehouse_id INTEGER NOT NULL REFERENCES organizations(id), warehouse_product_id INTEGER,
    title_ar TEXT NOT NULL, offer_type TEXT NOT NULL, min_quantity INTEGER NOT NULL, bonus_quantity INTEGER,
    discount_percent INTEGER, is_active INTEGER NOT NULL, starts_at TEXT, ends_at TEXT, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS ledger_entries (
    id INTEGER PRIMARY KEY, warehouse_id INTEGER NOT NULL REFERENCES organizations(id), entry_type TEXT NOT NULL,
    description_ar TEXT, document_number TEXT, amount_iqd INTEGER NOT NULL, balance_after_iqd INTEGER NOT NULL,
    reference_type TEXT, reference_id INTEGER, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS notifications (
    id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id), type TEXT NOT NULL, title TEXT,
    body TEXT, data TEXT, read_at TEXT, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS push_devices (
    id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id), token TEXT NOT NULL UNIQUE,
    platform TEXT NOT NULL, app_key TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS idx_tokens_user ON access_tokens (user_id);
CREATE INDEX IF NOT EXISTS idx_memberships_org ON memberships (organization_id);
CREATE INDEX IF NOT EXISTS idx_stock_warehouse ON warehouse_products (warehouse_id, id);
CREATE INDEX IF NOT EXISTS idx_movements_row ON stock_movements (warehouse_product_id, created_at, id);
CREATE INDEX IF NOT EXISTS idx_orders_warehouse ON orders (warehouse_id, status, created_at);
CREATE INDEX IF NOT EXISTS idx_orders_recent ON orders (warehouse_id, created_at);
CREATE INDEX IF NOT EXISTS idx_order_items_order ON order_items (order_id);
CREATE INDEX IF NOT EXISTS idx_returns_warehouse ON returns (warehouse_id, created_at);
CREATE INDEX IF NOT EXISTS idx_return_items_return ON return_items (return_id);
CREATE INDEX IF NOT EXISTS idx_offers_warehouse ON offers (warehouse_id);
CREATE INDEX IF NOT EXISTS idx_ledger_warehouse ON ledger_entries (warehouse_id, created_at, id);
CREATE INDEX IF NOT EXISTS idx_notifications_user ON notifications (user_id, created_at);
)SQL");
}

// Lists each seed account with its plain password, role, warehouse name and status, for printing;
// it does not touch the database.
Json DemoSeeder::accounts()
{
    Json list = Json::array();
    for (const Account& a : kAccounts) {
        Json entry = Json::object();
        entry["name"] = a.name;
        entry["phone"] = a.phone;
        entry["password"] = a.password;
        entry["role"] = a.role;
        entry["warehouse"] = kWarehouses[a.warehouse].name;
        entry["warehouse_status"] = kWarehouses[a.warehouse].status;
        entry["must_change_password"] = a.mustChangePassword;
        entry["suspended"] = a.suspended;
        entry["shows"] = a.shows;
        list.push_back(entry);
    }
    return list;
}

void DemoSeeder::seed(int scale)
{
    // A scale below 1 is treated as 1. Scale multiplies the catalogue (1000), main stock rows
    // (300), orders (40), the return limit (8) and offers (6).
    scale = std::max(1, scale);
    // A fixed seed makes every draw below repeat from run to run.
    SeedRandom random(20250301);
    const std::int64_t now = DemoClock::nowSeconds();
    // The seeded history starts 60 days before now.
    const std::int64_t start = now - 60 * kDay;
    const std::string startIso = DemoClock::iso(start);

    // Every insert below runs in this transaction, which is committed only at the very end of
    // seed.
    Transaction transaction(m_db);

    // Organisations: the three warehouses, then the pharmacies that order from them.
    std::vector<std::int64_t> warehouseIds;
    {
        Statement insert = m_db.prepare(R"(INSERT INTO organizations (type, name_ar, status, phone, address,
            location_verified, location_verified_at, latitude, longitude, accuracy_meters, created_at)
            VALUES ('warehouse', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
        for (const Warehouse& w : kWarehouses) {
            // Verified warehouses get a verification time two days after start, their coordinates
            // and a fixed 12 m accuracy. The others get NULL in all four columns.
            const std::optional<std::string> verifiedAt =
                w.locationVerified ? std::optional(DemoClock::iso(start + 2 * kDay)) : std::nullopt;
            insert.bindAll(w.name, w.status, w.phone, w.address, w.locationVerified, verifiedAt,
                           w.locationVerified ? std::optional(w.latitude) : std::nullopt,
                           w.locationVerified ? std::optional(w.longitude) : std::nullopt,
                           w.locationVerified ? std::optional(12.0) : std::nullopt, startIso);
            insert.run();
            // The id is read straight after run(), so warehouseIds lines up with kWarehouses.
            warehouseIds.push_back(m_db.lastInsertId());
        }
    }
    std::vector<std::int64_t> pharmacyIds;
    {
        Statement insert = m_db.prepare(R"(INSERT INTO organizations (type, name_ar, status, phone, address, created_at)
            VALUES ('pharmacy', ?, 'approved', ?, ?, ?))");
        for (const auto& p : SeedCatalog::pharmacies()) {
            insert.bindAll(p.name, p.phone, p.address, startIso);
            insert.run();
            pharmacyIds.push_back(m_db.lastInsertId());
        }
    }

    // People: each seed password is hashed once.
    std::vector<std::int64_t> userIds;
    {
        Statement user = m_db.prepare(R"(INSERT INTO users (name, phone, email, password_hash, status,
            must_change_password, created_at) VALUES (?, ?, ?, ?, 'active', ?, ?))");
        Statement member = m_db.prepare(R"(INSERT INTO memberships (user_id, organization_id, role, job_title, status,
            created_at) VALUES (?, ?, ?, ?, ?, ?))");
        for (const Account& a : kAccounts) {
            // Each password is hashed here at the current hash cost. An account without an email
            // stores NULL.
            user.bindAll(a.name, a.phone, a.email ? std::optional<std::string>(a.email) : std::nullopt,
                         Credentials::hashPassword(a.password), a.mustChangePassword, startIso);
            user.run();
            userIds.push_back(m_db.lastInsertId());
            // Suspension lives on the membership; the user row itself is always inserted as
            // 'active'.
            member.bindAll(userIds.back(), warehouseIds[static_cast<std::size_t>(a.warehouse)], a.role, a.jobTitle,
                           a.suspended ? "suspended" : "active", startIso);
            member.run();
        }
    }
    // These rely on the order of kAccounts: the first entry is the main warehouse's manager and
    // the second is its pharmacist.
    const std::int64_t managerId = userIds[0];
    const std::int64_t pharmacistId = userIds[1];

    // Master catalogue.
    const std::size_t catalogueSize = static_cast<std::size_t>(1000 * scale);
    std::vector<CatalogProduct> catalogue;
    catalogue.reserve(catalogueSize);
    {
        Statement insert = m_db.prepare(R"(INSERT INTO products (trade_name_ar, name_ar, scientific_name_ar,
            scientific_name, strength, dosage_form, pack_size, barcode, manufacturer_ar, created_at)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
        // Products are inserted in index order into an empty table, so a product's id is its
        // catalogue index plus one, which the stock rows below depend on.
        for (std::size_t i = 0; i < catalogueSize; ++i) {
            catalogue.push_back(SeedCatalog::product(i));
            const CatalogProduct& p = catalogue.back();
            insert.bindAll(p.tradeNameAr, p.nameAr, p.scientificNameAr, p.scientificName, p.strength, p.dosageForm,
                           p.packSize, p.barcode, p.manufacturerAr, startIso);
            insert.run(); // product id = index + 1
        }
    }

    // Stock rows: every third catalogue product for the main warehouse, a few others for the third one.
    std::vector<StockRow> rows;
    const std::size_t mainRows = static_cast<std::size_t>(300 * scale);
    for (std::size_t k = 0; k < mainRows; ++k) {
        // Picks one product from each block of three, with a shifting position: k = 0, 1, 2, 3
        // gives indices 0, 4, 8, 9. The highest index, 900·scale − 1, stays within the catalogue.
        const std::size_t index = 3 * k + k % 3;
        StockRow row;
        row.warehouseId = warehouseIds[0];
        row.productId = static_cast<std::int64_t>(index + 1);
        row.name = catalogue[index].tradeNameAr;
        // Products without a printed barcode get an internal code only half of the time.
        if (catalogue[index].barcode || random.chance(50))
            row.sku = "RF-" + padded(static_cast<std::int64_t>(10000 + k), 5);
        row.low = random.chance(10);
        // Low rows start with 0–25 units, others with 150–900. These numbers only seed the opening
        // balance; the replay sets the final stock.
        row.stock = row.low ? random.between(0, 25) : random.between(150, 900);
        row.price = catalogue[index].unitPriceIqd;
        rows.push_back(row);
    }
    for (std::size_t k = 0; k < 20; ++k) {
        // Uses a different position in the same block of three as the main warehouse: block 0
        // gives 1, block 1 gives 5, block 2 gives 6. The two warehouses therefore never stock the
        // same product.
        const std::size_t index = 3 * k + (k % 3 + 1) % 3;
        StockRow row;
        row.warehouseId = warehouseIds[2];
        row.productId = static_cast<std::int64_t>(index + 1);
        row.name = catalogue[index].tradeNameAr;
        row.sku = "DJ-" + padded(static_cast<std::int64_t>(500 + k), 4);
        row.stock = random.between(50, 400);
        // The third warehouse sells 250 above the catalogue price.
        row.price = catalogue[index].unitPriceIqd + 250;
        rows.push_back(row);
    }

    std::vector<Movement> movements;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Opening balances are offset by r % 600 seconds so they keep row order within the first
        // ten minutes after sorting.
        movements.push_back({start + static_cast<std::int64_t>(r % 600), r, "opening_balance", rows[r].stock,
                             "رصيد افتتاحي عند تفعيل المذخر", "", 0, managerId, nullptr});
        // Each row gets zero to two adjustments.
        const int adjustments = static_cast<int>(random.between(0, 2));
        for (int a = 0; a < adjustments; ++a) {
            const auto& reasons = SeedCatalog::adjustmentReasons();
            const std::size_t reason = static_cast<std::size_t>(random.between(0, 4));
            // The monthly count records what was found: a correction a few boxes up or down.
            const std::string type = reason == 0 || reason == 4 ? "adjustment_in"
                                     : reason == 1              ? "correction"
                                                                : "adjustment_out";
            std::int64_t quantity = type == "adjustment_in" ? random.between(20, 120) : random.between(1, 6);
            if (type == "correction" && r % 2 == 1)
                quantity = -quantity;
            // Adjustments fall between day 3 and day 55 of the history and are attributed to the
            // manager about 70% of the time.
            movements.push_back({start + random.between(3 * kDay, 55 * kDay), r, type, quantity, reasons[reason], "", 0,
                                 random.chance(70) ? managerId : pharmacistId, nullptr});
        }
        // Now and then boxes close to their expiry go back to the supplier.
        if (r % 25 == 7)
            movements.push_back({start + 40 * kDay + static_cast<std::int64_t>(r % 600), r, "return_out",
                                 static_cast<std::int64_t>(r % 9 + 1), "إرجاع عبوات قاربت على الانتهاء إلى المورد",
                                 "", 0, managerId, nullptr});
    }

    // A larger seed also gives one product a long history (a fast mover, restocked from the supplier ten times
    // per step of scale), so that a single history runs over several pages as the other lists do. Scale 1 stays as
    // it was.
    if (scale > 1) {
        // At scale 2, row 0 gets 20 inflows of 24 units spread evenly over 52 days.
        const auto deliveries = static_cast<std::int64_t>(10 * scale);
        for (std::int64_t d = 0; d < deliveries; ++d)
            movements.push_back({start + 3 * kDay + d * 52 * kDay / deliveries, 0, "adjustment_in", 24,
                                 SeedCatalog::adjustmentReasons()[0], "", 0, managerId, nullptr});
    }

    // Orders across every status, oldest first; the newest wait for review.
    static constexpr const char* kPlan[40] = {"delivered",
                                              "delivered",
                                              "rejected",
                                              "delivered",
                                              "cancelled",
                                              "delivered",
                                              "out_for_delivery",
                                              "delivered",
                                              "out_for_delivery",
                                              "partially_confirmed",
                                              "out_for_delivery",
                                              "ready",
                                              "out_for_delivery",
                                              "ready",
                                              "preparing",
                                              "confirmed",
                                              "rejected",
                                              "preparing",
                                              "ready",
                                              "cancelled",
                                              "partially_confirmed",
                                              "preparing",
                                              "confirmed",
                                              "ready",
                                              "preparing",
                                              "partially_confirmed",
                                              "confirmed",
                                              "preparing",
                                              "confirmed",
                                              "partially_confirmed",
                                              "submitted",
                                              "submitted",
                                              "submitted",
                                              "submitted",
                                              "submitted",
                                              "submitted",
                                              "submitted",
                                              "submitted",
                                              "submitted",
                                              "submitted"};
    // The plan is reused for each block of 40 orders, so scale 2 gives 80 orders with the pattern
    // repeated.
    const std::size_t orderCount = static_cast<std::size_t>(40 * scale);
    std::vector<Order> orders(orderCount);
    const std::int64_t orderSpan = 30 * kDay;
    for (std::size_t i = 0; i < orderCount; ++i) {
        Order& o = orders[i];
        const std::string plan = kPlan[i % 40];
        // Spread over the last 30 days; the submitted ones land in the last two.
        const std::int64_t base =
            now - orderSpan + static_cast<std::int64_t>(i) * orderSpan / static_cast<std::int64_t>(orderCount);
        // Submitted orders instead take a random time 10 minutes to 40 hours ago. Every order is
        // then capped at five minutes before now.
        o.createdAt = plan == "submitted" ? now - random.between(10 * kMinute, 40 * kHour) : base;
        o.createdAt = std::min(o.createdAt, now - 5 * kMinute);
        o.pharmacyId =
            pharmacyIds[static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(pharmacyIds.size()) - 1))];
        // The "ready" plan is stored as status "preparing" with packing "ready". That is the state
        // moveOrder's dispatch route requires.
        o.status = plan == "ready" ? "preparing" : plan;
        o.packing = plan == "ready" || plan == "out_for_delivery" || plan == "delivered" ? "ready"
                    : plan == "preparing"                                                ? "preparing"
                                                                                         : "pending";
        const int lineCount = static_cast<int>(random.between(2, 6));
        std::vector<std::size_t> used;
        for (int l = 0; l < lineCount; ++l) {
            std::size_t row = 0;
            // Draws until it finds a main-warehouse row that is neither already in this order nor
            // flagged low, so each line has a distinct, well-stocked product.
            do {
                row = static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(mainRows) - 1));
            } while (std::find(used.begin(), used.end(), row) != used.end() || rows[row].low);
            used.push_back(row);
            OrderLine line;
            line.row = row;
            line.requested = random.between(2, 40);
            o.lines.push_back(line);
        }
        // Submitted, cancelled and rejected orders are never confirmed. Rejected orders are
        // handled separately below.
        const bool reviewed = plan != "submitted" && plan != "cancelled" && plan != "rejected";
        if (reviewed) {
            // Confirmation follows the order by a few hours; a few are confirmed today for the dashboard's sales.
            o.confirmedAt = std::min(now - 2 * kMinute, o.createdAt + random.between(30 * kMinute, 6 * kHour));
            // With 40 orders this applies to confirmed plans at i ≥ 18, which are orders 22, 26
            // and 28. Each is moved into today (UTC) but never before its creation, so the
            // dashboard shows sales for today.
            if (plan == "confirmed" && i + 12 >= orderCount * 3 / 4)
                o.confirmedAt =
                    std::max({o.createdAt, now - now % kDay, now - random.between(10 * kMinute, 3 * kHour)});
            for (std::size_t l = 0; l < o.lines.size(); ++l) {
                OrderLine& line = o.lines[l];
                line.confirmed = line.requested;
                // In a partially confirmed order, the first line gets half the requested amount,
                // rounded down (7 becomes 3), and the second line gets 0 when there are more than
                // two lines.
                if (plan == "partially_confirmed" && l == 0)
                    line.confirmed = line.requested / 2;
                if (plan == "partially_confirmed" && l == 1 && o.lines.size() > 2)
                    line.confirmed = 0;
            }
        } else if (plan == "rejected") {
            o.notes = "المواد المطلوبة غير متوفرة حالياً";
            for (OrderLine& line : o.lines)
                line.confirmed = 0;
            // Rejected orders get a review time two hours after creation but are later treated as
            // unreviewed, so they produce no sales and no ledger entry.
            o.confirmedAt = o.createdAt + 2 * kHour;
        }
        // Reviewed orders other than "confirmed" were touched an hour after the later of creation
        // and confirmation; updated_at never passes now.
        o.updatedAt = std::max(o.createdAt, o.confirmedAt) + (reviewed && plan != "confirmed" ? kHour : 0);
        o.updatedAt = std::min(o.updatedAt, now);
        if (plan == "preparing" || plan == "ready")
            o.notes = "يرجى التغليف بعناية - مواد مبردة ضمن الطلب";
    }

    // Returns of delivered goods, in every state the screen shows; received ones join the stock timeline.
    struct ReturnLine
    {
        // Index into the returned order's lines.
        std::size_t line = 0;
        std::int64_t requested = 0;
        std::optional<std::int64_t> approved;
        std::optional<std::int64_t> received;
    };
    struct ReturnPlan
    {
        // Index into orders, not a database id.
        std::size_t order = 0;
        std::string status;
        std::int64_t createdAt = 0;
        std::string reason;
        std::string number;
        std::vector<ReturnLine> lines;
    };
    std::vector<ReturnPlan> returnPlans;
    {
        // Return states are cycled in this order and repeat every eight returns.
        static constexpr const char* kReturnPlan[8] = {"received",  "rejected",  "collected", "approved",
                                                       "collected", "requested", "requested", "requested"};
        // Only orders that were dispatched or delivered can be returned.
        std::vector<std::size_t> delivered;
        for (std::size_t i = 0; i < orders.size(); ++i)
            if (orders[i].status == "delivered" || orders[i].status == "out_for_delivery")
                delivered.push_back(i);
        const std::size_t returnCount = std::min(delivered.size(), static_cast<std::size_t>(8 * scale));
        for (std::size_t i = 0; i < returnCount; ++i) {
            ReturnPlan plan;
            // Steps through the candidates seven at a time, wrapping around. Depending on how many
            // candidates there are, the same order may be chosen more than once.
            plan.order = delivered[(i * 7) % delivered.size()];
            const Order& o = orders[plan.order];
            plan.status = kReturnPlan[i % 8];
            // A return is created one to four days after its order's last update, but at least
            // three hours before now.
            plan.createdAt = std::min(now - 3 * kHour, o.updatedAt + random.between(kDay, 4 * kDay));
            plan.reason = SeedCatalog::returnReasons()[i % SeedCatalog::returnReasons().size()];
            plan.number = "RET-" + compactDate(plan.createdAt) + "-" + padded(static_cast<std::int64_t>(i + 1), 4);
            // Each return has one to three items, never more than the order has lines.
            const std::size_t itemCount = std::min<std::size_t>(o.lines.size(), 1 + i % 3);
            for (std::size_t l = 0; l < itemCount; ++l) {
                ReturnLine line;
                line.line = l;
                // A quarter of the confirmed quantity, at least 1. It uses the confirmed quantity
                // as planned, before the replay below clamps sales to stock.
                line.requested = std::max<std::int64_t>(1, o.lines[l].confirmed.value_or(1) / 4);
                if (plan.status == "approved" || plan.status == "collected" || plan.status == "received")
                    line.approved = line.requested;
                if (plan.status == "rejected")
                    line.approved = 0;
                if (plan.status == "received")
                    line.received = line.approved;
                plan.lines.push_back(line);
            }
            returnPlans.push_back(plan);
        }
    }

    // Stock movements and the ledger follow the timeline, so every "stock_before" is the previous "stock_after".
    std::vector<LedgerEvent> ledger;
    // Ids are assigned from 1 here and written explicitly by the inserts below, so movements and
    // return items can refer to them before any row exists.
    std::int64_t nextOrderId = 1;
    std::int64_t nextLineId = 1;
    for (Order& o : orders) {
        o.id = nextOrderId++;
        o.number = "ORD-" + compactDate(o.createdAt) + "-" + padded(o.id, 4);
        for (OrderLine& line : o.lines) {
            line.id = nextLineId++;
            // Only lines confirmed with a positive quantity become sales. They carry a pointer
            // back to the line so the replay can correct it.
            if (o.confirmedAt > 0 && line.confirmed && *line.confirmed > 0)
                movements.push_back({o.confirmedAt, line.row, "sale", *line.confirmed, "تأكيد الطلب " + o.number,
                                     "order", o.id, managerId, &line});
        }
    }
    for (std::size_t i = 0; i < returnPlans.size(); ++i) {
        const ReturnPlan& plan = returnPlans[i];
        for (const ReturnLine& line : plan.lines)
            if (line.received && *line.received > 0)
                movements.push_back({std::min(now - kHour, plan.createdAt + 2 * kHour),
                                     orders[plan.order].lines[line.line].row, "return_in", *line.received,
                                     "استلام المرتجع " + plan.number, "return", static_cast<std::int64_t>(i + 1),
                                     managerId, nullptr});
    }
    // The stable sort keeps insertion order for equal times, so an opening balance still comes
    // before same-second events for its row.
    std::stable_sort(movements.begin(), movements.end(),
                     [](const Movement& a, const Movement& b) { return a.at < b.at; });
    // Replay: stock is rebuilt from zero by applying each movement in time order.
    for (StockRow& row : rows)
        row.stock = 0;
    for (Movement& m : movements) {
        StockRow& row = rows[m.row];
        if (m.type == "sale" || m.type == "adjustment_out" || m.type == "return_out") {
            // Outgoing quantities are clamped to the stock on hand. With 5 in stock and a sale of
            // 8, delta becomes −5, stock drops to 0 and the order line's confirmed quantity
            // becomes 5.
            m.delta = -std::min(m.delta, row.stock);
            if (m.line)
                m.line->confirmed = -m.delta;
        } else if (m.type == "correction") {
            // A negative correction can remove at most what is in stock, so stock never goes below
            // zero.
            m.delta = std::max(m.delta, -row.stock);
        }
        row.stock += m.delta;
    }
    // Movements reduced to zero by clamping are dropped. Opening balances stay even when they are
    // 0, so every row keeps a history start.
    movements.erase(std::remove_if(movements.begin(), movements.end(),
                                   [](const Movement& m) { return m.delta == 0 && m.type != "opening_balance"; }),
                    movements.end());

    for (Order& o : orders) {
        std::int64_t requestedTotal = 0;
        std::int64_t confirmedTotal = 0;
        bool partial = false;
        for (const OrderLine& line : o.lines) {
            requestedTotal += line.requested * rows[line.row].price;
            confirmedTotal += line.confirmed.value_or(0) * rows[line.row].price;
            partial = partial || line.confirmed.value_or(0) < line.requested;
        }
        // A confirmed order left with any line short after the replay becomes
        // "partially_confirmed".
        if (o.status == "confirmed" && partial)
            o.status = "partially_confirmed";
        const bool reviewed = o.confirmedAt > 0 && o.status != "rejected";
        // Reviewed orders are totalled at the confirmed quantities. Rejected orders total 0.
        // Submitted and cancelled orders are totalled at the requested quantities.
        o.total = reviewed ? confirmedTotal : (o.status == "rejected" ? 0 : requestedTotal);
        // The invoice number is the order number without its "ORD-" prefix, so ORD-YYYYMMDD-0001
        // becomes INV-YYYYMMDD-0001.
        if (reviewed && confirmedTotal > 0)
            ledger.push_back({o.confirmedAt, "sale", "مبيعات الطلب " + o.number, "INV-" + o.number.substr(4),
                              confirmedTotal, "order", o.id});
        // Only orders still waiting for review hold reservations, and they reserve the full
        // requested quantity.
        if (o.status == "submitted")
            for (const OrderLine& line : o.lines)
                rows[line.row].reserved += line.requested;
    }

    // Final stock figures: reservations never exceed the stock, and the flagged rows end under their minimum.
    for (StockRow& row : rows) {
        // Low rows get a minimum of at least 10 and 1–20 above their available stock. With stock
        // 12 and 4 reserved, available is 8 and the minimum falls between 10 and 28.
        row.reserved = std::min(row.reserved, row.stock);
        const std::int64_t available = row.stock - row.reserved;
        row.minimum = row.low ? std::max<std::int64_t>(10, available + random.between(1, 20)) : random.between(5, 40);
    }
    {
        Statement insert = m_db.prepare(R"(INSERT INTO warehouse_products (warehouse_id, product_id, sku,
            stock_quantity, reserved_quantity, minimum_stock_quantity, unit_price_iqd, cost_price_iqd, bonus_quantity,
            shelf_location, expiry_date, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
        const auto& shelves = SeedCatalog::shelves();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            StockRow& row = rows[r];
            // Cost is 85% of the price, rounded down to a multiple of 250: a price of 1900 gives
            // 1615, stored as 1500.
            const std::int64_t cost = row.price * 85 / 100 / 250 * 250;
            const std::optional<std::string> expiry =
                random.chance(85) ? std::optional(DemoClock::date(now + random.between(40, 900) * kDay)) : std::nullopt;
            const std::int64_t bonus = random.chance(20) ? random.between(1, 3) : 0;
            insert.bindAll(row.warehouseId, row.productId, row.sku, row.stock, row.reserved, row.minimum, row.price,
                           random.chance(80) ? std::optional(cost) : std::nullopt, bonus, shelves[r % shelves.size()],
                           expiry, startIso, DemoClock::iso(start + static_cast<std::int64_t>(r % 5000) * kMinute));
            insert.run();
            row.id = m_db.lastInsertId();
        }
    }
    {
        // The deltas are summed again from zero, so each stock_before equals the previous
        // stock_after for that row, and the last stock_after equals the stock_quantity written
        // above.
        std::vector<std::int64_t> running(rows.size(), 0);
        Statement insert = m_db.prepare(R"(INSERT INTO stock_movements (warehouse_product_id, movement_type,
            quantity_delta, stock_before, stock_after, reason, reference_type, reference_id, created_by, created_at)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
        for (const Movement& m : movements) {
            const std::int64_t before = running[m.row];
            running[m.row] += m.delta;
            // An empty reference type and a zero reference id are stored as NULL.
            insert.bindAll(rows[m.row].id, m.type, m.delta, before, running[m.row], m.reason,
                           m.referenceType.empty() ? std::nullopt : std::optional(m.referenceType),
                           m.referenceId ? std::optional(m.referenceId) : std::nullopt, m.userId, DemoClock::iso(m.at));
            insert.run();
        }
    }
    {
        Statement order = m_db.prepare(R"(INSERT INTO orders (id, order_number, warehouse_id, pharmacy_id, status,
            packing_status, total_iqd, warehouse_notes, created_at, updated_at, confirmed_at)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
        Statement item = m_db.prepare(R"(INSERT INTO order_items (id, order_id, warehouse_product_id,
            product_name_snapshot, requested_quantity, confirmed_quantity, unit_price_iqd) VALUES (?, ?, ?, ?, ?, ?, ?))");
        for (const Order& o : orders) {
            // Every seeded order belongs to the main warehouse.
            order.bindAll(o.id, o.number, warehouseIds[0], o.pharmacyId, o.status, o.packing, o.total,
                          o.notes.empty() ? std::nullopt : std::optional(o.notes), DemoClock::iso(o.createdAt),
                          DemoClock::iso(o.updatedAt),
                          o.confirmedAt ? std::optional(DemoClock::iso(o.confirmedAt)) : std::nullopt);
            order.run();
            for (const OrderLine& line : o.lines) {
                // Unreviewed lines store NULL as confirmed_quantity.
                item.bindAll(line.id, o.id, rows[line.row].id, rows[line.row].name, line.requested, line.confirmed,
                             rows[line.row].price);
                item.run();
            }
        }
    }

    {
        Statement insert = m_db.prepare(R"(INSERT INTO returns (id, return_number, warehouse_id, pharmacy_id, order_id,
            status, reason, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))");
        Statement item = m_db.prepare(R"(INSERT INTO return_items (return_id, warehouse_product_id,
            product_name_snapshot, requested_quantity, approved_quantity, received_quantity, unit_price_iqd)
            VALUES (?, ?, ?, ?, ?, ?, ?))");
        for (std::size_t i = 0; i < returnPlans.size(); ++i) {
            const ReturnPlan& plan = returnPlans[i];
            const Order& o = orders[plan.order];
            const auto returnId = static_cast<std::int64_t>(i + 1);
            const std::string& number = plan.number;
            insert.bindAll(
                returnId, number, warehouseIds[0], o.pharmacyId, o.id, plan.status, plan.reason,
                DemoClock::iso(plan.createdAt),
                DemoClock::iso(std::min(now, plan.createdAt + (plan.status == "requested" ? 0 : 2 * kHour))));
            insert.run();
            std::int64_t refund = 0;
            for (const ReturnLine& line : plan.lines) {
                const StockRow& row = rows[o.lines[line.line].row];
                item.bindAll(returnId, row.id, row.name, line.requested, line.approved, line.received, row.price);
                item.run();
                // Only received quantities are refunded, at the row's unit price.
                refund += line.received.value_or(0) * row.price;
            }
            // The refund enters the ledger as a negative amount, with a "CRN-" number built the
            // same way as the invoice numbers.
            if (refund > 0)
                ledger.push_back({std::min(now - kHour, plan.createdAt + 2 * kHour), "return", "مرتجع " + number,
                                  "CRN-" + number.substr(4), -refund, "return", returnId});
        }
    }

    // Settlements and platform commissions between the sales, so the balance moves both ways.
    std::stable_sort(ledger.begin(), ledger.end(),
                     [](const LedgerEvent& a, const LedgerEvent& b) { return a.at < b.at; });
    {
        std::vector<LedgerEvent> withSettlements;
        std::int64_t balance = 0;
        std::int64_t settlementNo = 0;
        for (std::size_t i = 0; i < ledger.size(); ++i) {
            withSettlements.push_back(ledger[i]);
            balance += ledger[i].amount;
            // Every seventh event, when the balance is positive, adds a 3% commission rounded down
            // to 250, then pays out 60% of what remains, rounded down to 1000. A balance of 100000
            // gives a commission of 3000, a payment of 58000 and a remaining balance of 39000.
            if ((i + 1) % 7 == 0 && balance > 0) {
                // Both entries sit three hours after the triggering event, a minute apart, and
                // never later than a minute before now.
                const std::int64_t at = std::min(now - kMinute, ledger[i].at + 3 * kHour);
                const std::int64_t commission = balance * 3 / 100 / 250 * 250;
                withSettlements.push_back({at, "commission", "عمولة المنصة عن الفترة",
                                           "COM-" + padded(++settlementNo, 5), -commission, "", 0});
                balance -= commission;
                const std::int64_t paid = balance * 6 / 10 / 1000 * 1000;
                withSettlements.push_back({at + kMinute, "settlement", "تسوية مالية - تحويل مصرفي",
                                           "STL-" + padded(settlementNo, 5), -paid, "", 0});
                balance -= paid;
            }
        }
        Statement insert = m_db.prepare(R"(INSERT INTO ledger_entries (warehouse_id, entry_type, description_ar,
            document_number, amount_iqd, balance_after_iqd, reference_type, reference_id, created_at)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))");
        // balance_after_iqd is recomputed from zero in list order, so each row's balance is the
        // previous balance plus its amount.
        balance = 0;
        for (const LedgerEvent& e : withSettlements) {
            balance += e.amount;
            insert.bindAll(warehouseIds[0], e.type, e.description, e.document, e.amount, balance,
                           e.referenceType.empty() ? std::nullopt : std::optional(e.referenceType),
                           e.referenceId ? std::optional(e.referenceId) : std::nullopt, DemoClock::iso(e.at));
            insert.run();
        }
    }

    // Offers.
    {
        Statement insert = m_db.prepare(R"(INSERT INTO offers (warehouse_id, warehouse_product_id, title_ar, offer_type,
            min_quantity, bonus_quantity, discount_percent, is_active, starts_at, ends_at, created_at)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
        const std::size_t offerCount = static_cast<std::size_t>(6 * scale);
        for (std::size_t i = 0; i < offerCount; ++i) {
            // Offers cycle through the main warehouse's rows 37 at a time: offer 1 uses row 37.
            const StockRow& row = rows[(i * 37) % mainRows];
            const bool bonus = i % 3 == 1;
            const bool bundle = i % 3 == 2;
            // i % 3 picks the kind: 0 is a discount with a minimum of 5, 10, 15 or 20 depending on
            // i % 4, 1 is a bonus with a minimum of 10, and 2 is a quantity offer with a minimum
            // of 24.
            const std::int64_t minQuantity = bonus ? 10 : bundle ? 24 : 5 + static_cast<std::int64_t>(i % 4) * 5;
            const std::int64_t discount = 5 + static_cast<std::int64_t>(i % 4) * 5;
            const std::string title = bonus ? "بونص 10+1 على " + row.name
                                      : bundle ? "عرض الكمية: خصم " + std::to_string(discount) + "% عند طلب " +
                                                     std::to_string(minQuantity) + " عبوة من " + row.name
                                               : "خصم " + std::to_string(discount) + "% على " + row.name;
            const std::int64_t startsAt = now - random.between(1, 20) * kDay;
            const std::int64_t endsAt = startsAt + random.between(15, 60) * kDay;
            // Some offers run without an end, and some are standing offers with no dates at all.
            const bool open = i % 6 == 3;
            const bool standing = i % 6 == 5;
            insert.bindAll(warehouseIds[0], row.id, title,
                           bonus    ? "bonus"
                           : bundle ? "quantity"
                                    : "discount",
                           minQuantity, bonus ? std::optional<std::int64_t>(1) : std::nullopt,
                           bonus ? std::nullopt : std::optional(discount), i % 2 == 0,
                           standing ? std::nullopt : std::optional(DemoClock::date(startsAt)),
                           open || standing ? std::nullopt : std::optional(DemoClock::date(endsAt)),
                           DemoClock::iso(startsAt));
            insert.run();
        }
    }

    // Notifications: the newest unread, about the data above.
    {
        Statement insert = m_db.prepare(R"(INSERT INTO notifications (user_id, type, title, body, data, read_at,
            created_at) VALUES (?, ?, ?, ?, ?, ?, ?))");
        std::vector<const Order*> submitted;
        for (const Order& o : orders)
            if (o.status == "submitted")
                submitted.push_back(&o);
        const auto pharmacyName = [&](std::int64_t id) {
            // This depends on the pharmacies having consecutive ids starting at the first one
            // inserted, so a pharmacy's id minus the first id is its catalogue index.
            return SeedCatalog::pharmacies()[static_cast<std::size_t>(id - pharmacyIds.front())].name;
        };
        struct Note
        {
            std::int64_t userId;
            std::string type;
            std::string title;
            std::string body;
            Json data;
            std::int64_t age;
            bool read;
        };
        std::vector<Note> notes;
        // The six newest waiting orders were announced; a larger seed announces every one, so that the inbox runs
        // over several pages.
        const std::size_t announced = scale > 1 ? submitted.size() : 6;
        for (std::size_t i = 0; i < announced && i < submitted.size(); ++i) {
            const Order& o = *submitted[submitted.size() - 1 - i];
            notes.push_back({managerId, "order_submitted", "طلب جديد " + o.number,
                             "أرسلت " + pharmacyName(o.pharmacyId) + " طلباً جديداً بانتظار مراجعة الكميات.",
                             Json{{"order_id", o.id}}, now - o.createdAt, i >= 3});
        }
        notes.push_back({managerId, "return_requested", "طلب مرتجع جديد", "وصل طلب مرتجع جديد بانتظار الاعتماد.",
                         Json::object(), 5 * kHour, false});
        notes.push_back({managerId, "low_stock", "مواد تحت حد الطلب",
                         "بعض المواد وصلت إلى حد إعادة الطلب. راجع قائمة النواقص في المخزون.", Json::object(),
                         9 * kHour, false});
        notes.push_back({managerId, "settlement", "تسوية مالية جديدة", "تم تحويل دفعة مالية إلى حساب المذخر.",
                         Json::object(), 3 * kDay, true});
        notes.push_back({managerId, "location_verified", "تم تثبيت موقع المذخر",
                         "تم التحقق من موقع المنشأة بنجاح ويمكن استقبال الطلبات.", Json::object(), 58 * kDay, true});
        notes.push_back({managerId, "account", "مرحباً بك في تالفو فارما", "تم تفعيل حساب المذخر على المنصة.",
                         Json::object(), 59 * kDay, true});
        notes.push_back({managerId, "offer_expiring", "عرض يقترب من الانتهاء",
                         "ينتهي أحد عروضك التجارية خلال ثلاثة أيام.", Json::object(), 2 * kDay, true});
        notes.push_back({pharmacistId, "order_submitted", "طلبات جديدة بانتظار المراجعة",
                         "توجد طلبات جديدة من الصيدليات بانتظار مراجعة الكميات.", Json::object(), 2 * kHour, false});
        notes.push_back({pharmacistId, "low_stock", "مواد تحت حد الطلب", "راجع قائمة النواقص في المخزون.",
                         Json::object(), 30 * kHour, false});
        notes.push_back({pharmacistId, "account", "مرحباً بك", "تمت إضافتك إلى فريق مذخر الرافدين للأدوية.",
                         Json::object(), 40 * kDay, true});
        notes.push_back(
            {userIds[2], "account", "مرحباً بك", "غيّر كلمة المرور المؤقتة عند أول دخول.", Json::object(), kDay, false});
        notes.push_back({userIds[4], "approval", "طلب الاعتماد قيد المراجعة",
                         "تتم مراجعة بيانات مذخرك من قبل إدارة المنصة.", Json::object(), 3 * kDay, false});
        notes.push_back({userIds[5], "location_required", "تثبيت موقع المذخر مطلوب",
                         "ثبّت موقع المنشأة من GPS الفعلي قبل استقبال الطلبات.", Json::object(), 6 * kHour, false});
        // Notes are sorted oldest first by largest age, so notification ids rise with time.
        std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.age > b.age; });
        for (const Note& n : notes) {
            const std::int64_t at = now - n.age;
            insert.bindAll(n.userId, n.type, n.title, n.body, n.data.dump(),
                           n.read ? std::optional(DemoClock::iso(std::min(now, at + kHour))) : std::nullopt,
                           DemoClock::iso(at));
            insert.run();
        }
    }

    // Nothing above reaches the database file until this commit.
    transaction.commit();
}

} // namespace talvo::demo
