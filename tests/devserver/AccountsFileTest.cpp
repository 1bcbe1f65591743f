/*
 * Checks the password hash text and the accounts JSON of the development server. Hash texts made
 * by PasswordHash::Create are first parsed and verified on their own, then spliced into JSON for
 * AccountsFile::Parse, so a fault in the hash shows up in both groups. The refusal tests run a
 * table of inputs and look for a fragment of the FormatException text, so rewording an error means
 * changing its row too. The last test reads the sample accounts from the source tree.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "devserver/AccountsFile.h"
#include "devserver/PasswordHash.h"

namespace {

using Vorn::Tools::AccountsFile;
using Vorn::Tools::PasswordHash;

TEST(PasswordHash, VerifiesOnlyThePasswordItHashes) {
    // The 50 is the iteration count, which the text must carry between its first two dollar signs.
    std::string text = PasswordHash::Create("correct horse", 50);
    // With position 0, rfind can match at the start and nowhere else, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("pbkdf2-sha256$50$", 0), 0u) << text;
    EXPECT_EQ(text.find("correct horse"), std::string::npos);
    PasswordHash hash = PasswordHash::Parse(text);
    EXPECT_TRUE(hash.Verify("correct horse"));
    EXPECT_FALSE(hash.Verify("correct horsE"));
    EXPECT_FALSE(hash.Verify(""));
    EXPECT_EQ(hash.Text(), text);
    // Each hash has its own salt.
    EXPECT_NE(PasswordHash::Create("correct horse", 50), text);
}

// A round trip through Create and Verify would still pass if both derived the key wrongly in the
// same way. A digest from another implementation rules that out.
TEST(PasswordHash, MatchesPbkdf2HmacSha256) {
    // Computed by Python's hashlib.pbkdf2_hmac("sha256", b"secret", salt, 10).
    PasswordHash hash = PasswordHash::Parse(
        "pbkdf2-sha256$10$cfe7b80023c4868a25d3219c7249a9e0$"
        "faf966d3dfb97d53bba8b48708d43acd777a8e7317fce54bdb03b22ac859874a");
    EXPECT_TRUE(hash.Verify("secret"));
}

TEST(PasswordHash, RejectsMalformedText) {
    const std::string salt = "00112233445566778899aabbccddeeff";
    // 64 hex digits make the 32 bytes a hash must have, so rows that use it fail for another
    // field.
    const std::string digest(64, 'a');
    // The salt "0011" is 2 bytes long. The one starting with "zz" has 20 characters, enough for 10
    // bytes, yet expects the same message: a salt that is not hex is reported like a short one.
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"hunter2", "a password hash reads"},
        {"sha1$10$" + salt + "$" + digest, "a password hash reads"},
        {"pbkdf2-sha256$ten$" + salt + "$" + digest, "iteration count is not a number"},
        {"pbkdf2-sha256$0$" + salt + "$" + digest, "iterations must be between 1 and 10000000"},
        {"pbkdf2-sha256$10$0011$" + digest, "salt must be at least 8 bytes"},
        {"pbkdf2-sha256$10$zz112233445566778899$" + digest, "salt must be at least 8 bytes"},
        {"pbkdf2-sha256$10$" + salt + "$abcd", "hash must be 32 bytes"},
        {"pbkdf2-sha256$10$" + salt + "$" + digest + "$x", "a password hash reads"},
    };
    for (const auto& c : cases) {
        try {
            PasswordHash::Parse(c.text);
            // Reached when Parse returns normally. Without it an accepted text would pass
            // unnoticed, since the other check sits in the catch block.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const Vorn::FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos)
                << c.text << ": " << e.what();
        }
    }
}

TEST(AccountsFile, ReadsAccountsWithTheirCharacters) {
    std::string hash = PasswordHash::Create("pw", 5);
    auto accounts = AccountsFile::Parse(
        R"({"accounts":[{"username":"a","passwordHash":")" + hash +
            R"("},{"username":"b","passwordHash":")" + hash +
            R"(","character":{"name":"Bee","level":3,"gold":7,"allianceId":2}}]})",
        "test");
    // Stops the test here on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].Username, "a");
    EXPECT_FALSE(accounts[0].Character);
    EXPECT_TRUE(accounts[0].Password.Verify("pw"));
    ASSERT_TRUE(accounts[1].Character);
    EXPECT_EQ(accounts[1].Character->Name, "Bee");
    // The JSON gives no head icon, so this is the value an omitted one gets.
    EXPECT_EQ(accounts[1].Character->HeadIcon, "head_01");
    EXPECT_EQ(accounts[1].Character->Level, 3);
    EXPECT_EQ(accounts[1].Character->Gold, 7);
    EXPECT_EQ(accounts[1].Character->AllianceId, 2);
}

TEST(AccountsFile, RefusesBadFilesNamingTheFault) {
    std::string hash = PasswordHash::Create("pw", 5);
    // The extra text goes in right after the hash's closing quote, so it must bring its own
    // leading comma.
    auto entry = [&](const std::string& extra) {
        return R"({"username":"ann","passwordHash":")" + hash + "\"" + extra + "}";
    };
    // Accounts are counted from 1, so the repeated username is blamed on account 2. The row with
    // the empty username also has a bad hash, which pins that the username is checked first.
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"not JSON", "{", "f.json: not JSON"},
        {"no accounts", "{}", "f.json: expected an object with an \"accounts\" array"},
        {"password in the clear", R"({"accounts":[{"username":"ann","password":"hunter2"}]})",
         "f.json: account 1: passwords are never stored in the clear; give \"passwordHash\""},
        {"no hash", R"({"accounts":[{"username":"ann"}]})",
         "account 1 ('ann'): \"passwordHash\" must be a string"},
        {"bad hash", R"({"accounts":[{"username":"ann","passwordHash":"x"}]})",
         "account 1 ('ann'): a password hash reads"},
        {"empty username", R"({"accounts":[{"username":"","passwordHash":"x"}]})",
         "account 1: \"username\" must have 1 to 64 bytes"},
        {"twice", "{\"accounts\":[" + entry("") + "," + entry("") + "]}",
         "account 2 ('ann'): the username is given twice"},
        {"unknown key", "{\"accounts\":[" + entry(",\"mail\":1") + "]}",
         "account 1: unknown key \"mail\""},
        {"bad level", "{\"accounts\":[" + entry(R"(,"character":{"name":"A","level":0})") + "]}",
         "character: \"level\" must be an integer from 1 to 1000"},
        {"nameless character", "{\"accounts\":[" + entry(R"(,"character":{})") + "]}",
         "character: \"name\" must be a string"},
    };
    for (const auto& c : cases) {
        try {
            AccountsFile::Parse(c.text, "f.json");
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const Vorn::FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

TEST(AccountsFile, SampleAccountsAreHashedAndLoad) {
    // The macro must be a string literal, as the compiler joins it to the path. Edits to the
    // sample must keep "demo" first, without a character and with this password.
    auto accounts = AccountsFile::Load(VORN_SOURCE_DIR "/samples/town/server/accounts.json");
    ASSERT_FALSE(accounts.empty());
    EXPECT_EQ(accounts[0].Username, "demo");
    EXPECT_FALSE(accounts[0].Character);
    EXPECT_TRUE(accounts[0].Password.Verify("town-demo"));
}

}  // namespace
