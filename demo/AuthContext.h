#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace talvo::demo {

// Who sent a request, resolved from its bearer token before any route runs.
struct AuthContext
{
    std::int64_t tokenId = 0;
    std::int64_t userId = 0;
    std::string userName;
    bool mustChangePassword = false;
    // The organisation a warehouse route works on: the user's approved warehouse with an active membership, or 0.
    std::int64_t warehouseId = 0;
    std::int64_t membershipId = 0;
    std::string role;
    std::set<std::string> permissions;

    bool can(const std::string& permission) const { return permissions.count(permission) > 0; }
};

} // namespace talvo::demo
