#include "Credentials.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace talvo::demo {

namespace {

// Interactive cost with a smaller memory budget: seeding hashes several passwords at start-up and the tests sign
// in often, so the demo trades some hardness for speed. The cost is part of each hash, so it can change later.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = 16u * 1024u * 1024u;

// Set once at start-up, before the request threads exist.
Credentials::HashCost g_hashCost = Credentials::HashCost::standard;

std::string toHex(const unsigned char* data, std::size_t size)
{
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.pop_back();
    return hex;
}

} // namespace

void Credentials::initialise()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

void Credentials::setHashCost(HashCost cost)
{
    g_hashCost = cost;
}

std::string Credentials::hashPassword(std::string_view password)
{
    const bool lowest = g_hashCost == HashCost::lowest;
    const unsigned long long ops = lowest ? crypto_pwhash_OPSLIMIT_MIN : kOpsLimit;
    const std::size_t memory = lowest ? crypto_pwhash_MEMLIMIT_MIN : kMemLimit;
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), password.data(), password.size(), ops, memory) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return std::string(out.data());
}

bool Credentials::verifyPassword(std::string_view hash, std::string_view password)
{
    const std::string stored(hash);
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

std::string Credentials::newToken()
{
    std::array<unsigned char, 32> random{};
    randombytes_buf(random.data(), random.size());
    return "tlv_" + toHex(random.data(), random.size());
}

std::string Credentials::tokenDigest(std::string_view token)
{
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return toHex(digest.data(), digest.size());
}

} // namespace talvo::demo
