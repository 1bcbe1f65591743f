#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devserver/PasswordHash.h"

// The development server's accounts file (JSON): password accounts, each with a
// salted password hash and, optionally, the character it starts with. The
// format is described in docs/devserver.md. Any thread.
namespace Vorn::Tools {

struct CharacterSeed {
    std::string Name;
    std::string HeadIcon = "head_01";
    int32_t Level = 1;
    int32_t Gold = 1000;
    int64_t AllianceId = 0;
};

struct AccountEntry {
    std::string Username;
    PasswordHash Password;
    std::optional<CharacterSeed> Character;
};

struct AccountsFile {
    // Reads and checks the whole file: FileNotFoundException when it cannot be
    // read, FormatException naming the file, the entry and the fault otherwise.
    static std::vector<AccountEntry> Load(const std::string& path);
    // The same from JSON text; `origin` names it in messages.
    static std::vector<AccountEntry> Parse(const std::string& text, const std::string& origin);
};

}  // namespace Vorn::Tools
