/*
 * Serves the account routes: phone-and-password login that issues a bearer token, the signed-in
 * user's identity and approval state, logout of this token or of all other tokens, and password
 * change. Each handler works from its RouteCall, reading call.auth on the signed routes, and
 * queries m_db directly. userJson and approvalJson build the user and organisation blocks that
 * login and me both return. Failed logins are counted in m_failedLogins, an in-memory map keyed by
 * the trimmed phone.
 */
#include "AccountsApi.h"

#include "BodyValidator.h"
#include "Credentials.h"
#include "Database.h"
#include "DemoClock.h"
#include "Router.h"
#include "Transaction.h"

namespace talvo::demo {

namespace {

// Together with kLoginWindowSeconds: after ten wrong attempts for one phone inside a 300-second
// window, further attempts answer 429 until more than 300 seconds have passed since the window
// started.
constexpr int kMaxFailedLogins = 10;
constexpr std::int64_t kLoginWindowSeconds = 300;

} // namespace

// Computed once here so that login can run a full password check even when the phone matches no
// user.
AccountsApi::AccountsApi(Database& db) : m_db(db), m_dummyHash(Credentials::hashPassword("not-a-real-password")) {}

void AccountsApi::registerRoutes(Router& router)
{
    // Only login is registered as Access::Public; the other routes are Access::Signed and read
    // call.auth.userId or tokenId.
    router.add("POST", "/auth/login", Access::Public, "", [this](const RouteCall& call) { return login(call); });
    router.add("GET", "/auth/me", Access::Signed, "", [this](const RouteCall& call) { return me(call); });
    router.add("POST", "/auth/logout", Access::Signed, "", [this](const RouteCall& call) { return logout(call); });
    router.add("GET", "/auth/profile", Access::Signed, "", [this](const RouteCall& call) { return profile(call); });
    router.add("PUT", "/auth/password", Access::Signed, "",
               [this](const RouteCall& call) { return changePassword(call); });
    router.add("POST", "/auth/logout-other-devices", Access::Signed, "",
               [this](const RouteCall& call) { return logoutOtherDevices(call); });
}

Json AccountsApi::userJson(std::int64_t userId)
{
    Statement user =
        m_db.prepare("SELECT id, name, phone, email, status, must_change_password FROM users WHERE id = ?");
    user.bindAll(userId);
    // An unknown user id gives an empty object rather than an error.
    if (!user.step())
        return Json::object();
    Json roles = Json::array();
    // A std::set, so a permission granted by several roles appears once and the list comes out
    // sorted.
    std::set<std::string> permissions;
    Statement memberships = m_db.prepare(R"(SELECT m.role FROM memberships m JOIN organizations o ON o.id =
        m.organization_id WHERE m.user_id = ? AND m.status = 'active' ORDER BY m.id)");
    memberships.bindAll(userId);
    // Roles follow membership id order and repeat if the user holds the same role in several
    // organisations.
    while (memberships.step()) {
        const std::string role = memberships.text(0);
        roles.push_back(role);
        for (const std::string& p : Router::permissionsFor(role))
            permissions.insert(p);
    }
    Json u = Json::object();
    u["id"] = user.integer(0);
    u["name"] = user.text(1);
    u["phone"] = user.text(2);
    // email is sent as JSON null when the column is NULL.
    u["email"] = user.isNull(3) ? Json(nullptr) : Json(user.text(3));
    u["status"] = user.text(4);
    u["roles"] = roles;
    u["permissions"] = Json(std::vector<std::string>(permissions.begin(), permissions.end()));
    u["permissions_authoritative"] = true;
    u["must_change_password"] = user.integer(5) != 0;
    return u;
}

Json AccountsApi::approvalJson(std::int64_t userId)
{
    Json organizations = Json::array();
    Statement rows = m_db.prepare(R"(SELECT o.id, o.type, o.status, o.name_ar, m.id, m.role, o.location_verified
        FROM memberships m JOIN organizations o ON o.id = m.organization_id
        WHERE m.user_id = ? AND m.status = 'active' ORDER BY m.id)");
    rows.bindAll(userId);
    // Becomes true once any active membership belongs to an organisation whose status is
    // "approved"; a user with no active memberships is reported as "pending".
    bool approved = false;
    while (rows.step()) {
        Json org = Json::object();
        org["id"] = rows.integer(0);
        org["type"] = rows.text(1);
        org["status"] = rows.text(2);
        org["name"] = rows.text(3);
        org["name_ar"] = rows.text(3);
        org["membership_id"] = rows.integer(4);
        org["role"] = rows.text(5);
        org["location_verified"] = rows.integer(6) != 0;
        approved = approved || rows.text(2) == "approved";
        organizations.push_back(org);
    }
    Json approval = Json::object();
    approval["status"] = approved ? "approved" : "pending";
    approval["organizations"] = organizations;
    return approval;
}

ApiResponse AccountsApi::login(const RouteCall& call)
{
    BodyValidator validator(call.body);
    const auto phone = validator.text("phone", "رقم الهاتف", 32);
    const auto password = validator.text("password", "كلمة المرور", 256);
    const auto device = validator.text("device_name", "اسم الجهاز", 120, false);
    if (!validator.ok())
        return validator.failure();

    // Trimmed so that a phone sent with surrounding blanks shares the failure counter and the user
    // lookup of the bare phone.
    const std::string key = BodyValidator::trimmed(*phone);
    const std::int64_t now = DemoClock::nowSeconds();
    // Pruning starts only past 10000 tracked phones and drops only entries whose window has
    // already expired.
    if (m_failedLogins.size() > 10000)
        std::erase_if(m_failedLogins, [now](const auto& entry) {
            return now - entry.second.windowStart > kLoginWindowSeconds;
        });
    // operator[] creates a zeroed entry for a new phone; its windowStart of 0 is always more than
    // 300 seconds old, so the next line starts a fresh window at now.
    auto& attempts = m_failedLogins[key];
    if (now - attempts.windowStart > kLoginWindowSeconds)
        attempts = {now, 0};
    // Checked before any database work, so a blocked phone is refused even when the password would
    // now be right.
    if (attempts.count >= kMaxFailedLogins)
        return ApiResponse::error(429, "محاولات دخول كثيرة. حاول مجدداً بعد بضع دقائق.");

    Statement user = m_db.prepare("SELECT id, password_hash, status FROM users WHERE phone = ?");
    user.bindAll(key);
    const bool known = user.step();
    // An unknown phone costs as much as a wrong password, so timing does not reveal which phones exist.
    const bool passwordOk = Credentials::verifyPassword(known ? user.text(1) : m_dummyHash, *password) && known;
    if (!passwordOk) {
        // Only wrong passwords and unknown phones raise the count; a correct password for a
        // suspended account does not.
        ++attempts.count;
        Json errors = Json::object();
        errors["phone"] = Json::array({"رقم الهاتف أو كلمة المرور غير صحيحة."});
        return ApiResponse::error(422, "بيانات الدخول غير صحيحة.", errors);
    }
    const std::int64_t userId = user.integer(0);
    const bool activeMember =
        m_db.scalar("SELECT COUNT(*) FROM memberships WHERE user_id = ? AND status = 'active'", userId) > 0;
    // Checked only after the password matched, so the suspended message reaches only a caller who
    // gave the right password. The account needs both status "active" and at least one active
    // membership.
    if (user.text(2) != "active" || !activeMember) {
        Json errors = Json::object();
        errors["phone"] = Json::array({"تم إيقاف هذا الحساب. راجع مدير المذخر."});
        return ApiResponse::error(422, "تم إيقاف هذا الحساب. راجع مدير المذخر.", errors);
    }
    // A successful login removes the phone's entry and with it all earlier failures.
    m_failedLogins.erase(key);

    const std::string token = Credentials::newToken();
    const std::string nowIso = DemoClock::nowIso();
    // Only the token's digest is written to the table; the raw token goes into the response body
    // below. A missing or blank device_name is stored as "unknown"; any other name is stored as
    // sent, untrimmed.
    m_db.prepare("INSERT INTO access_tokens (user_id, digest, device_name, created_at, last_used_at) "
                 "VALUES (?, ?, ?, ?, ?)")
        .bindAll(userId, Credentials::tokenDigest(token),
                 device && !BodyValidator::trimmed(*device).empty() ? *device : std::string("unknown"), nowIso, nowIso)
        .run();

    Json body = Json::object();
    body["message"] = "تم تسجيل الدخول بنجاح.";
    body["token"] = token;
    body["token_type"] = "Bearer";
    body["user"] = userJson(userId);
    body["approval"] = approvalJson(userId);
    return ApiResponse::ok(body);
}

ApiResponse AccountsApi::me(const RouteCall& call)
{
    Json body = Json::object();
    body["user"] = userJson(call.auth.userId);
    body["approval"] = approvalJson(call.auth.userId);
    return ApiResponse::ok(body);
}

ApiResponse AccountsApi::logout(const RouteCall& call)
{
    // Deletes only the token this request was signed with; the user's other tokens stay in place.
    m_db.prepare("DELETE FROM access_tokens WHERE id = ?").bindAll(call.auth.tokenId).run();
    Json body = Json::object();
    body["message"] = "تم تسجيل الخروج.";
    return ApiResponse::ok(body);
}

ApiResponse AccountsApi::profile(const RouteCall& call)
{
    Json user = userJson(call.auth.userId);
    // The profile view is userJson without the two permission fields.
    user.erase("permissions");
    user.erase("permissions_authoritative");
    Json body = Json::object();
    body["user"] = user;
    return ApiResponse::ok(body);
}

ApiResponse AccountsApi::changePassword(const RouteCall& call)
{
    BodyValidator validator(call.body);
    const auto current = validator.text("current_password", "كلمة المرور الحالية", 256);
    const auto password = validator.text("password", "كلمة المرور الجديدة", 256);
    const auto confirmation = validator.text("password_confirmation", "تأكيد كلمة المرور", 256, false);
    if (!validator.ok())
        return validator.failure();
    // A missing user row gives an empty hash, which goes through the same verifyPassword check.
    const std::string hash = [&] {
        Statement s = m_db.prepare("SELECT password_hash FROM users WHERE id = ?");
        s.bindAll(call.auth.userId);
        return s.step() ? s.text(0) : std::string();
    }();
    // Recorded before the new-password checks so that, when both fail, failure() shows this
    // message first.
    if (!Credentials::verifyPassword(hash, *current))
        validator.fail("current_password", "كلمة المرور الحالية غير صحيحة.");
    // The checks form a chain, so "password" gets at most one message. Length counts UTF-8
    // characters, so eight Arabic letters pass although they take sixteen bytes. The validator
    // treats the confirmation as optional, but a missing one fails here as a mismatch.
    if (BodyValidator::characterCount(*password) < 8)
        validator.fail("password", "يجب أن تتكون كلمة المرور الجديدة من 8 أحرف على الأقل.");
    else if (!confirmation || *confirmation != *password)
        validator.fail("password", "تأكيد كلمة المرور غير مطابق.");
    else if (*password == *current)
        validator.fail("password", "يجب أن تختلف كلمة المرور الجديدة عن الحالية.");
    if (!validator.ok())
        return validator.failure();

    // Also clears must_change_password.
    m_db.prepare("UPDATE users SET password_hash = ?, must_change_password = 0 WHERE id = ?")
        .bindAll(Credentials::hashPassword(*password), call.auth.userId)
        .run();
    Json body = Json::object();
    body["message"] = "تم تغيير كلمة المرور بنجاح.";
    return ApiResponse::ok(body);
}

ApiResponse AccountsApi::logoutOtherDevices(const RouteCall& call)
{
    m_db.prepare("DELETE FROM access_tokens WHERE user_id = ? AND id <> ?")
        .bindAll(call.auth.userId, call.auth.tokenId)
        .run();
    // changes() must be read right after the DELETE, before another statement alters it. It gives
    // the number of tokens removed, 0 when this was the only one.
    const int revoked = m_db.changes();
    Json body = Json::object();
    body["message"] = "تم إنهاء " + std::to_string(revoked) + " جلسة على أجهزة أخرى.";
    body["revoked_tokens"] = revoked;
    return ApiResponse::ok(body);
}

} // namespace talvo::demo
