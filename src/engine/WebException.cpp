/*
 * Masks the credentials in a URI: "u:p@host/a" becomes "***@host/a", while one without them comes
 * back unchanged.
 */
#include "engine/WebException.h"

namespace Engine {

std::string WebException::SafeUri(std::string_view uri) {
    std::size_t scheme = uri.find("://");
    std::size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    // Bounds the search, so that an '@' in a later path or query is not taken for the end of
    // credentials.
    std::size_t authorityEnd = uri.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string_view::npos)
        authorityEnd = uri.size();
    std::string_view authority = uri.substr(authorityStart, authorityEnd - authorityStart);
    std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos)
        return std::string(uri);
    std::string safe(uri.substr(0, authorityStart));
    safe += "***@";
    safe += uri.substr(authorityStart + at + 1);
    return safe;
}

}  // namespace Engine
