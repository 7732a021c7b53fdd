#pragma once

#include <string>
#include <string_view>

namespace talvo::demo {

// Password hashes and bearer tokens. Passwords are kept only as argon2id hashes and tokens only as digests, so
// a copy of the database gives away neither.
class Credentials
{
public:
    // Must be called once before any other function.
    static void initialise();

    // The cost of the hashes made from now on (verifying reads the cost from each hash). The lowest cost is for
    // test programs that start the service many times; the hashes stay argon2id and are checked the same way.
    enum class HashCost { standard, lowest };
    static void setHashCost(HashCost cost);

    static std::string hashPassword(std::string_view password);
    static bool verifyPassword(std::string_view hash, std::string_view password);

    // A new random bearer token as the client will send it.
    static std::string newToken();
    // The stored form of a token: hex of its BLAKE2b-256 digest.
    static std::string tokenDigest(std::string_view token);
};

} // namespace talvo::demo
