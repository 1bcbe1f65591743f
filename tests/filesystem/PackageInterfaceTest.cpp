/*
 * Holds a ZIP package and a folder package to the same answers through their common interface.
 * MakePackages writes one file tree in both forms, and the first test runs identical checks on
 * each. The second test covers what only a folder on disk can have: symbolic links that lead out
 * of the package's root.
 */
#include <gtest/gtest.h>

#include <memory>

#include "PackageFixture.h"
#include "base/Exceptions.h"
#include "filesystem/FolderPackage.h"
#include "filesystem/ZipPackage.h"

using namespace Vorn;
using namespace Vorn::Core::FileSystem;
using namespace PackageTest;

namespace {

// The same files as a ZIP below "assets/" and as a folder, each made as a
// package of its own: neither touches InnerPackage or OuterPackage.
struct Made {
    // Goes into the trace, so a failure tells which of the two packages gave the other answer.
    const char* kind;
    std::shared_ptr<IPackage> package;
};

// Wipes the folder first, so packages made earlier over the same folder lose their files.
std::vector<Made> MakePackages(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string zip = (dir / "app.zip").string();
    // No entry names assets/dir/sub/ itself, so the ZIP package has to derive that folder from the
    // path of c.txt. One file is stored uncompressed, and one entry lies outside assets/ and must
    // stay invisible.
    WriteZip(zip, {{"assets/", ""},
                   {"assets/a.txt", "a"},
                   {"assets/dir/", ""},
                   {"assets/dir/b.txt", "b", false},
                   {"assets/dir/sub/c.txt", "c"},
                   {"resources/r.txt", "not in the package"}});
    WriteFile(dir / "folder/a.txt", "a");
    WriteFile(dir / "folder/dir/b.txt", "b");
    WriteFile(dir / "folder/dir/sub/c.txt", "c");
    return {{"zip", ZipPackage::Open(zip)},
            {"folder", std::make_shared<FolderPackage>((dir / "folder").string())}};
}

}  // namespace

TEST(PackageInterface, ZipAndFolderPackagesAnswerAlike) {
    for (const Made& made : MakePackages(fs::path(testing::TempDir()) / "vorn-packages")) {
        SCOPED_TRACE(made.kind);
        const IPackage& package = *made.package;
        EXPECT_TRUE(package.ExistsFile("a.txt"));
        EXPECT_TRUE(package.ExistsFile("dir/sub/c.txt"));
        EXPECT_FALSE(package.ExistsFile("dir/"));
        EXPECT_FALSE(package.ExistsFile("r.txt"));
        EXPECT_TRUE(package.ExistsDirectory("dir/"));
        EXPECT_FALSE(package.ExistsDirectory("a.txt"));
        EXPECT_EQ(Text(package.ReadAll("dir/b.txt")), "b");
        auto stream = package.OpenRead("dir/sub/c.txt");
        // The stream is used on the next line, so a null has to end the test here.
        ASSERT_TRUE(stream);
        EXPECT_EQ(Text(stream->ReadToEnd()), "c");
        // A missing file gives a null stream from OpenRead but an exception from ReadAll.
        EXPECT_EQ(package.OpenRead("missing.txt"), nullptr);
        EXPECT_THROW(package.ReadAll("missing.txt"), FileNotFoundException);
        // A listing goes one level deep, with names relative to the folder asked for and a slash
        // after each subfolder. The folder may be given with or without its own trailing slash,
        // and a missing one gives an empty list.
        EXPECT_EQ(package.Enumerate(""), (std::vector<std::string>{"a.txt", "dir/"}));
        EXPECT_EQ(package.Enumerate("dir"), (std::vector<std::string>{"b.txt", "sub/"}));
        EXPECT_EQ(package.Enumerate("dir/sub/"), (std::vector<std::string>{"c.txt"}));
        EXPECT_EQ(package.Enumerate("missing"), (std::vector<std::string>{}));
    }
}

TEST(PackageInterface, AFolderPackageKeepsReadsInsideItsRoot) {
    fs::path dir = fs::path(testing::TempDir()) / "vorn-folder-package";
    fs::remove_all(dir);
    WriteFile(dir / "secret.txt", "outside");
    // Nothing before this creates root, and the links below need it, so constructing the package
    // has to make the folder.
    FolderPackage package((dir / "root").string());
    fs::create_symlink(dir / "secret.txt", dir / "root/link.txt");
    // This link leads to the parent of root. The path up/secret.txt contains no "..", so only
    // following the link shows that it leaves the root.
    fs::create_directory_symlink(dir, dir / "root/up");
    // The target exists, so the refusal is an ArgumentException and not the error for a missing
    // file.
    EXPECT_THROW(package.ReadAll("link.txt"), ArgumentException);
    EXPECT_THROW(package.OpenRead("up/secret.txt"), ArgumentException);
    EXPECT_THROW(package.Enumerate("up"), ArgumentException);
}
