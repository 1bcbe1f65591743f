/*
 * Reads the accounts file of the development server and turns it into a list of AccountEntry
 * values. Load reads the text and hands it to Parse, which checks the document from the outside
 * in: the top object, each account, then its optional character. Any fault throws a message that
 * starts with the file and the account's position, so the caller gets either the complete list or
 * an exception, not a partial list.
 */
#include "devserver/AccountsFile.h"

#include <fstream>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "base/Exceptions.h"

namespace Vorn::Tools {

namespace {

using nlohmann::json;

// The limit is in bytes. The error message in Parse spells out the number, so the two have to
// change together.
constexpr size_t MAX_NAME_BYTES = 64;

// A missing key and a value of another type give the same error, so every key read through here is
// required when it is asked for.
std::string Text(const json& value, const char* key, const std::string& where) {
    auto found = value.find(key);
    if (found == value.end() || !found->is_string())
        throw FormatException(where + ": \"" + key + "\" must be a string");
    return found->get<std::string>();
}

// A missing key gives the fallback, which is not checked against the range. Numbers written with a
// fraction, even 5.0, are refused. The comparison is made in 64 bits before the cast, so a value
// too large for Int is refused instead of being cut short.
template <class Int>
Int Integer(const json& value, const char* key, Int fallback, Int low, Int high,
            const std::string& where) {
    auto found = value.find(key);
    if (found == value.end())
        return fallback;
    if (!found->is_number_integer() || found->get<int64_t>() < low || found->get<int64_t>() > high)
        throw FormatException(where + ": \"" + key + "\" must be an integer from " +
                              std::to_string(low) + " to " + std::to_string(high));
    return static_cast<Int>(found->get<int64_t>());
}

// Rejecting unknown keys makes a misspelt optional key, such as "levl", an error instead of a
// silent default.
void OnlyKeys(const json& value, std::initializer_list<const char*> keys,
              const std::string& where) {
    for (const auto& [key, unused] : value.items()) {
        bool known = false;
        for (const char* allowed : keys)
            known = known || key == allowed;
        if (!known)
            throw FormatException(where + ": unknown key \"" + key + "\"");
    }
}

CharacterSeed ReadCharacter(const json& value, const std::string& where) {
    if (!value.is_object())
        throw FormatException(where + ": must be an object");
    OnlyKeys(value, {"name", "headIcon", "level", "gold", "allianceId"}, where);
    CharacterSeed seed;
    seed.Name = Text(value, "name", where);
    // size() counts bytes, so a letter that takes two bytes in UTF-8 uses up two of the 32.
    if (seed.Name.empty() || seed.Name.size() > 32)
        throw FormatException(where + ": \"name\" must have 1 to 32 bytes");
    if (value.contains("headIcon"))
        seed.HeadIcon = Text(value, "headIcon", where);
    // Passing the seed's own value as the fallback keeps the default from CharacterSeed when the
    // key is absent. A level of 0 or 1001 is refused.
    seed.Level = Integer<int32_t>(value, "level", seed.Level, 1, 1000, where);
    seed.Gold = Integer<int32_t>(value, "gold", seed.Gold, 0, 1000000000, where);
    seed.AllianceId = Integer<int64_t>(value, "allianceId", seed.AllianceId, 0, INT64_MAX, where);
    return seed;
}

}  // namespace

std::vector<AccountEntry> AccountsFile::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw FileNotFoundException("cannot read the accounts file '" + path + "'");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return Parse(text, path);
}

std::vector<AccountEntry> AccountsFile::Parse(const std::string& text, const std::string& origin) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        throw FormatException(origin + ": not JSON: " + e.what());
    }
    // The order matters: the key is looked up after the value is known to be an object, and its
    // type is tested after the key is known to exist.
    if (!document.is_object() || !document.contains("accounts") || !document["accounts"].is_array())
        throw FormatException(origin + ": expected an object with an \"accounts\" array");
    OnlyKeys(document, {"accounts"}, origin);

    std::vector<AccountEntry> accounts;
    // Both sets last for the whole document, so a repeated name is found however far apart the two
    // accounts are. The comparison is exact, including upper and lower case.
    std::set<std::string> usernames;
    std::set<std::string> characterNames;
    size_t index = 0;
    for (const json& entry : document["accounts"]) {
        // Accounts are counted from 1 in messages, so the first entry of the array is "account 1".
        std::string where = origin + ": account " + std::to_string(++index);
        if (!entry.is_object())
            throw FormatException(where + ": must be an object");
        // This test comes before OnlyKeys, which would also refuse the key but without saying what
        // to use instead.
        if (entry.contains("password"))
            throw FormatException(
                where +
                ": passwords are never stored in the clear; give \"passwordHash\" "
                "(vorn devserver hash-password makes one)");
        OnlyKeys(entry, {"username", "passwordHash", "character"}, where);
        std::string username = Text(entry, "username", where);
        if (username.empty() || username.size() > MAX_NAME_BYTES)
            throw FormatException(where + ": \"username\" must have 1 to 64 bytes");
        where += " ('" + username + "')";
        if (!usernames.insert(username).second)
            throw FormatException(where + ": the username is given twice");
        std::string hashText = Text(entry, "passwordHash", where);
        // The optional lets the hash be made inside the try block and used after it. A failed
        // parse throws again with the account's position added, so hash holds a value wherever it
        // is read below.
        std::optional<PasswordHash> hash;
        try {
            hash = PasswordHash::Parse(hashText);
        } catch (const FormatException& e) {
            throw FormatException(where + ": " + e.what());
        }
        AccountEntry account{username, *hash, std::nullopt};
        if (entry.contains("character")) {
            account.Character = ReadCharacter(entry["character"], where + ": character");
            // An account without a character takes no part in this check, so any number of
            // accounts may leave it out.
            if (!characterNames.insert(account.Character->Name).second)
                throw FormatException(where + ": the character name '" + account.Character->Name +
                                      "' is taken");
        }
        accounts.push_back(std::move(account));
    }
    return accounts;
}

}  // namespace Vorn::Tools
