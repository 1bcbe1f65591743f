/*
 * Makes and checks salted password hashes with libcrypto. Create draws a salt, derives the hash
 * and returns both as text; Parse validates such text and yields an object whose Verify repeats
 * the derivation with the stored salt and iteration count. Both ways to an object pass through
 * CheckIterations, so its count is within range, and Text writes the form Parse reads.
 */
#include "devserver/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <vector>

#include "base/Exceptions.h"

namespace Vorn::Tools {

namespace {

// The same password, salt and iteration count give the same hash, which is what Verify relies on.
// The string is sized beforehand because libcrypto writes straight into it.
std::string Derive(std::string_view password, const std::string& salt, int iterations) {
    std::string hash(PasswordHash::HASH_SIZE, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(hash.size()),
                          reinterpret_cast<unsigned char*>(hash.data())) != 1)
        throw InvalidOperationException("PBKDF2 failed in libcrypto");
    return hash;
}

// Going through unsigned char keeps both indexes within 0 to 15: the byte 0xAF gives digits 10 and
// 15, "af".
std::string ToHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// Empty text succeeds with no bytes, and a failure may leave some already decoded, so callers
// check the result and then the size.
bool FromHex(std::string_view text, std::string& bytes) {
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // from_chars stops quietly at the first character that is not a digit: "4g" yields 4 with
        // end one short, which only the second test catches.
        if (error != std::errc() || end != text.data() + i + 2)
            return false;
        bytes += static_cast<char>(value);
    }
    return true;
}

// The parts are views into `text` and must not outlive it. Empty parts are kept, so "a$$b" gives
// three.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        // For the last part end is npos, and substr clamps the oversized count to what is left.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

void CheckIterations(int iterations) {
    if (iterations < 1 || iterations > PasswordHash::MAX_ITERATIONS)
        throw FormatException("iterations must be between 1 and " +
                              std::to_string(PasswordHash::MAX_ITERATIONS));
}

}  // namespace

std::string PasswordHash::Create(std::string_view password, int iterations) {
    CheckIterations(iterations);
    std::string salt(SALT_SIZE, '\0');
    // A fresh salt makes two hashes of one password differ.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) !=
        1)
        throw InvalidOperationException("no random bytes from libcrypto");
    return PasswordHash(iterations, salt, Derive(password, salt, iterations)).Text();
}

PasswordHash PasswordHash::Parse(std::string_view text) {
    auto parts = Split(text, '$');
    if (parts.size() != 4 || parts[0] != ALGORITHM)
        throw FormatException(std::string("a password hash reads \"") + ALGORITHM +
                              "$<iterations>$<salt hex>$<hash hex>\"");
    int iterations = 0;
    auto [end, error] =
        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    // Rejects an empty field, a number too large for int, and trailing characters as in "1000x".
    if (error != std::errc() || end != parts[1].data() + parts[1].size())
        throw FormatException("the password hash's iteration count is not a number");
    CheckIterations(iterations);
    std::string salt, hash;
    // The salt may be of another length than SALT_SIZE, so it is used as read.
    if (!FromHex(parts[2], salt) || salt.size() < 8)
        throw FormatException("the password hash's salt must be at least 8 bytes in hex");
    if (!FromHex(parts[3], hash) || hash.size() != HASH_SIZE)
        throw FormatException("the password hash must be 32 bytes in hex");
    return PasswordHash(iterations, std::move(salt), std::move(hash));
}

bool PasswordHash::Verify(std::string_view password) const {
    std::string candidate = Derive(password, _salt, _iterations);
    // Reading _hash.size() bytes of the candidate is in bounds because Derive and Parse both hold
    // hashes to HASH_SIZE.
    return CRYPTO_memcmp(candidate.data(), _hash.data(), _hash.size()) == 0;
}

std::string PasswordHash::Text() const {
    return std::string(ALGORITHM) + "$" + std::to_string(_iterations) + "$" + ToHex(_salt) + "$" +
           ToHex(_hash);
}

}  // namespace Vorn::Tools
