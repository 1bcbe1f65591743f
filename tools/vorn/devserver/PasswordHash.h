#pragma once

#include <string>
#include <string_view>

// A salted password hash as the development server's accounts file keeps it:
// PBKDF2-HMAC-SHA256 in the text form "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
// Passwords themselves are never stored. Immutable; any thread.
namespace Vorn::Tools {

class PasswordHash {
public:
    static constexpr const char* ALGORITHM = "pbkdf2-sha256";
    static constexpr int DEFAULT_ITERATIONS = 100000;
    static constexpr int MAX_ITERATIONS = 10000000;
    static constexpr size_t SALT_SIZE = 16;
    static constexpr size_t HASH_SIZE = 32;

    // The text form of a new hash of `password` with a fresh random salt.
    static std::string Create(std::string_view password, int iterations = DEFAULT_ITERATIONS);
    // Reads the text form; a malformed one raises FormatException saying what is wrong.
    static PasswordHash Parse(std::string_view text);

    // True when `password` is the one hashed (compared in constant time).
    bool Verify(std::string_view password) const;
    int Iterations() const { return _iterations; }
    std::string Text() const;

private:
    PasswordHash(int iterations, std::string salt, std::string hash)
        : _iterations(iterations), _salt(std::move(salt)), _hash(std::move(hash)) {}

    int _iterations;
    std::string _salt;
    std::string _hash;
};

}  // namespace Vorn::Tools
