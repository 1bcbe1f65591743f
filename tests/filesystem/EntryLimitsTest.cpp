#include <gtest/gtest.h>

#include <functional>

#include "PackageFixture.h"
#include "base/Exceptions.h"
#include "engine/content/ContentArchive.h"
#include "filesystem/VFileSystem.h"
#include "filesystem/ZipPackage.h"
#include "support/DeclaredSize.h"

using namespace Vorn;
using namespace Vorn::Core::FileSystem;
using namespace PackageTest;

namespace {

constexpr std::uint32_t GIB = 1u << 30;

// Every way the file system reads an inner entry.
struct Read {
    const char* name;
    std::function<void(const std::string&)> read;
};

const Read READS[] = {
    {"ReadAllBytes", [](const std::string& p) { VFileSystem::ReadAllBytes(p); }},
    {"ReadAllText", [](const std::string& p) { VFileSystem::ReadAllText(p); }},
    {"ReadAllLines", [](const std::string& p) { VFileSystem::ReadAllLines(p); }},
    {"OpenFile for reading",
     [](const std::string& p) {
         VFileSystem::OpenFile(p, FileMode::Open, FileAccess::Read)->ReadToEnd();
     }},
    {"OpenFile copying out",
     [](const std::string& p) { VFileSystem::OpenFile(p, FileMode::Open, FileAccess::ReadWrite); }},
    {"ZipPackage::ReadAll", [](const std::string& p) { InnerPackage::Package()->ReadAll(p); }},
};

// A package whose entry declares another size than its data has.
struct Lie {
    const char* name;
    std::size_t dataSize;
    std::uint32_t declared;
    bool deflate;
};

const Lie LIES[] = {
    // 1 MiB of zeros deflate into about a kilobyte; declared as 1 GiB it would
    // be a bomb that honest headers make: refused before anything is inflated.
    {"declared 1 GiB, deflated", 1 << 20, GIB, true},
    {"declared 1 GiB, stored", 1000, GIB, false},
    {"declared less than the data, deflated", 1 << 20, 1000, true},
    {"declared less than the data, stored", 5000, 1000, false},
    {"declared more than the data, deflated", 1000, 5000, true},
    {"declared more than the data, stored", 1000, 5000, false},
};

class EntryLimitsTest : public PackageFixture {};

}  // namespace

TEST_F(EntryLimitsTest, EveryReadKeepsToTheDeclaredSizeAndTheCap) {
    for (const Lie& lie : LIES) {
        WriteZip(appPackage,
                 {{"assets/", ""},
                  {"assets/RequireList.lua", std::string(lie.dataSize, '\0'), lie.deflate},
                  {"assets/fine.txt", "fine"}});
        TestSupport::SetDeclaredSize(appPackage, "assets/RequireList.lua", lie.declared);
        InnerPackage::Init(appPackage);
        for (const Read& read : READS) {
            SCOPED_TRACE(std::string(lie.name) + ", " + read.name);
            fs::remove_all(outer);
            fs::create_directories(outer);
            EXPECT_ANY_THROW(read.read("RequireList.lua"));
            EXPECT_FALSE(fs::exists(outer / "RequireList.lua"));
            // The rest of the package reads as before.
            EXPECT_EQ(VFileSystem::ReadAllText("fine.txt"), "fine");
        }
        // The shared buffer never grows past what an honest entry may need.
        EXPECT_LE(VFileSystem::ByteBufferSize(), 2 * Engine::ContentArchive::MAX_ENTRY_SIZE);
    }
}

TEST_F(EntryLimitsTest, EachLieIsRefusedWithAMessageNamingTheEntry) {
    struct Case {
        const char* name;
        std::size_t dataSize;
        std::uint32_t declared;
        bool deflate;
        const char* why;  // after "Cannot read '<entry>' in '<package>': "
    };
    const Case cases[] = {
        {"past the cap", 1 << 20, GIB, true,
         "the entry is too large (1073741824 bytes, at most 536870912)."},
        {"data past the declared size", 1 << 20, 1000, true, "the entry is longer than it says."},
        {"data shorter than declared", 1000, 5000, false, "Zip archive inconsistent."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteZip(appPackage,
                 {{"assets/RequireList.lua", std::string(c.dataSize, '\0'), c.deflate}});
        TestSupport::SetDeclaredSize(appPackage, "assets/RequireList.lua", c.declared);
        InnerPackage::Init(appPackage);
        std::size_t buffer = VFileSystem::ByteBufferSize();
        try {
            VFileSystem::ReadAllBytes("RequireList.lua");
            ADD_FAILURE() << "no error";
        } catch (const IOException& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot read 'assets/RequireList.lua' in '" + appPackage + "': " + c.why);
        }
        // At most the first shared buffer was made: no read went past a kilobyte.
        EXPECT_LE(VFileSystem::ByteBufferSize(), std::max<std::size_t>(buffer, 524288));
    }
}
