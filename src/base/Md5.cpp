/*
 * Computes MD5 digests with OpenSSL's EVP interface. Each call makes its own context, feeds it the
 * input and turns the result into hexadecimal text, so calls share no changing state.
 */
#include "base/Md5.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <vector>

#include "base/Exceptions.h"

namespace Vorn {

namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The owning pointer frees the context on the throwing path too.
DigestContext NewContext() {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
        throw InvalidOperationException("MD5 is not available");
    }
    return context;
}

// Ends the digest, so the context takes no more data afterwards. Each byte gives two characters,
// high half first: 0x3F becomes "3f".
std::string Finish(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    static const char* hex = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0xF];
    }
    return text;
}

}  // namespace

std::string Md5::OfBytes(std::span<const std::uint8_t> bytes) {
    auto context = NewContext();
    EVP_DigestUpdate(context.get(), bytes.data(), bytes.size());
    return Finish(context.get());
}

std::string Md5::OfText(std::string_view text) {
    return OfBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string Md5::OfFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw FileNotFoundException("Could not find file '" + path + "'.");
    auto context = NewContext();
    std::vector<char> chunk(64 * 1024);
    // The last read usually comes up short and puts the stream in a failed state, yet its bytes
    // still count. gcount() tells how many arrived, so the tail is hashed and an empty file adds
    // nothing.
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(file.gcount()));
    }
    // End of file also stops the loop; only the bad bit marks a read error.
    if (file.bad())
        throw IOException("Error reading '" + path + "'.");
    return Finish(context.get());
}

}  // namespace Vorn
