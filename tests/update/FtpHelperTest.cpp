/*
 * Exercises the FTP helper against a local test server whose root is a folder on disk, so the
 * effect of a remote command can be read back with plain file calls. The parameterized tests run
 * once for each root URI, and Root maps a path relative to the helper onto the matching file below
 * the server's folder. Conversion of listing lines is tested apart from these, without a server.
 * Failures are checked in the form each method gives them: an exception, false, an empty result or
 * a log message.
 */
#include "update/FtpHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "UpdateTestSupport.h"

using namespace Vorn::Framework;
using namespace UpdateTest;
namespace fs = std::filesystem;

namespace {

// Every operation runs against a bare server root and against a root URI with
// folders, where each path is relative to those folders.
class FtpHelperTest : public TransferTest, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        WriteFile(Root("readme.txt"), "hello");
        WriteFile(Root("docs/guide.txt"), "guide text");
        WriteFile(Root("docs/deep/note.txt"), "note");
        ftp = std::make_unique<TestFtpServer>(Path("root"), "tools", "t00ls-pw");
        uri = ftp->Url(GetParam());
        uri.pop_back();  // the root URI without its last '/'
        helper = std::make_unique<FtpHelper>(uri, "tools", "t00ls-pw");
    }
    void TearDown() override {
        // The helper is destroyed before the server stops, so it never outlives the server it
        // talks to.
        helper.reset();
        ftp->Stop();
        TransferTest::TearDown();
    }
    // The server's file of a path relative to the helper's root.
    std::string Root(const std::string& path) const { return Path("root/" + GetParam() + path); }

    std::unique_ptr<TestFtpServer> ftp;
    std::string uri;
    std::unique_ptr<FtpHelper> helper;
};

INSTANTIATE_TEST_SUITE_P(Roots, FtpHelperTest, testing::Values("", "base/", "base/nested/"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the folder paths with their slashes are replaced by their
                             // index: BareRoot, Folder1 and Folder2.
                             return info.param.empty() ? std::string("BareRoot")
                                                       : "Folder" + std::to_string(info.index);
                         });

TEST(FtpFileInfoLine, ConvertsListLines) {
    struct Row {
        const char* line;
        bool gives;
        const char* name;
        bool isDirectory;
        std::int64_t size;
        const char* createTime;
    };
    // Runs of blanks count as one separator, also inside a name, so "My  Old   Saves" comes back
    // with single blanks, and date and time are joined by one. A <DIR> entry has no size and gives
    // -1, which keeps it apart from an empty file with size 0. A line that ends before the name
    // gives no value.
    Row rows[] = {
        {"01-02-24  10:00AM       <DIR>          My  Old   Saves", true, "My Old Saves", true, -1,
         "01-02-24 10:00AM"},
        {"01-02-24  10:00AM       1234 a.txt", true, "a.txt", false, 1234, "01-02-24 10:00AM"},
        {"12-31-23  11:59PM       0 empty file.bin ", true, "empty file.bin", false, 0,
         "12-31-23 11:59PM"},
        {"01-02-24  10:00AM  <DIR>", false, "", false, -1, ""},
        {"", false, "", false, -1, ""},
    };
    // No test server is started here, so both the constructor and the conversion have to work
    // without a connection.
    FtpHelper helper("ftp://127.0.0.1:1");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        auto info = helper.ConvertToFtpFileInfo(row.line);
        ASSERT_EQ(info.has_value(), row.gives);
        if (!info)
            continue;
        EXPECT_EQ(info->Name, row.name);
        EXPECT_EQ(info->IsDirectory, row.isDirectory);
        EXPECT_EQ(info->Size, row.size);
        EXPECT_EQ(info->CreateTime, row.createTime);
    }
}

TEST_P(FtpHelperTest, ListsNamesAndDetailsWithSubFolders) {
    EXPECT_EQ(helper->GetAllFtpListDirectory(), (std::vector<std::string>{"docs", "readme.txt"}));
    EXPECT_EQ(helper->GetAllFtpListDirectory("docs"),
              (std::vector<std::string>{"deep", "guide.txt"}));
    // By default the listing descends into sub-folders: docs holds deep, which holds note.txt, so
    // the entries nest three levels.
    auto entries = helper->GetAllFtpListDirectoryDetails();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, "docs");
    EXPECT_TRUE(entries[0].IsDirectory);
    ASSERT_EQ(entries[0].DirectoryList.size(), 2u);
    EXPECT_EQ(entries[0].DirectoryList[0].Name, "deep");
    ASSERT_EQ(entries[0].DirectoryList[0].DirectoryList.size(), 1u);
    EXPECT_EQ(entries[0].DirectoryList[0].DirectoryList[0].Name, "note.txt");
    EXPECT_EQ(entries[1].Name, "readme.txt");
    EXPECT_EQ(entries[1].Size, 5);
    // With false as the second argument deep is still listed, but its own content is not filled
    // in.
    EXPECT_TRUE(helper->GetAllFtpListDirectoryDetails("docs", false)[0].DirectoryList.empty());
}

TEST_P(FtpHelperTest, ExistsForFilesAndFolders) {
    struct Row {
        const char* path;
        bool exists;
    };
    // The empty path stands for the root itself, and a folder is found with or without a trailing
    // slash. A path below a folder that does not exist answers false instead of throwing.
    for (const Row& row :
         {Row{"", true}, Row{"readme.txt", true}, Row{"docs", true}, Row{"docs/", true},
          Row{"docs/deep/note.txt", true}, Row{"docs/none.txt", false}, Row{"nowhere/x", false}}) {
        EXPECT_EQ(helper->ExistsRemotePath(row.path), row.exists) << row.path;
    }
}

TEST_P(FtpHelperTest, MakesRemovesAndDeletes) {
    // The path ends in a file name; what matters is that the three missing folders above it are
    // made in one call.
    helper->TryMakeDirectory("a/b/c/file.txt");
    EXPECT_TRUE(fs::is_directory(Root("a/b/c")));
    EXPECT_FALSE(helper->MakeDirectory("a"));  // exists already
    EXPECT_TRUE(helper->TryRemoveDirectory("a/b/c"));
    EXPECT_FALSE(fs::exists(Root("a/b/c")));
    EXPECT_FALSE(helper->TryRemoveDirectory("a/b/c"));
    // The empty path would mean the helper's root, and removing that is refused.
    EXPECT_FALSE(helper->TryRemoveDirectory(""));
    EXPECT_TRUE(helper->TryDeleteFile("docs/guide.txt"));
    EXPECT_FALSE(fs::exists(Root("docs/guide.txt")));
    EXPECT_FALSE(helper->TryDeleteFile("docs/guide.txt"));
}

TEST_P(FtpHelperTest, UploadsIntoNewFoldersAndRespectsOverride) {
    // Neither up nor up/load exists yet, so the upload has to make them before it stores the file.
    helper->UploadFile(std::vector<std::uint8_t>{'n', 'e', 'w'}, "up/load/new.txt");
    EXPECT_EQ(ReadFile(Root("up/load/new.txt")), "new");
    // Comparing the number of STOR commands shows that the refused upload sent no data, which the
    // unchanged file content alone would not prove.
    int stores = ftp->CommandCount("STOR");
    helper->UploadFile(std::vector<std::uint8_t>{'x'}, "readme.txt", false);
    EXPECT_EQ(ftp->CommandCount("STOR"), stores);
    EXPECT_EQ(ReadFile(Root("readme.txt")), "hello");
    EXPECT_TRUE(LogContains("FTP服务上面已经存在同名文件！"));
    helper->UploadFile(std::vector<std::uint8_t>{'x'}, "readme.txt", true);
    EXPECT_EQ(ReadFile(Root("readme.txt")), "x");
    // This overload reads a local file. When it is missing the call logs that and returns without
    // throwing.
    helper->UploadFile(Path("absent.txt"), "absent.txt");
    EXPECT_TRUE(LogContains("本地不存在 " + Path("absent.txt") + " 文件"));
    WriteFile(Path("local/one.txt"), "1");
    WriteFile(Path("local/two.log"), "2");
    // Relative local paths are resolved against the working directory of the process. The same
    // call uploads nothing here and succeeds below, once that directory is the one holding
    // one.txt.
    helper->UploadFiles(std::vector<std::string>{"one.txt"}, "into");
    EXPECT_FALSE(
        fs::exists(Root("into/one.txt")));  // a relative local path that does not exist here
    fs::current_path(Path("local"));
    helper->UploadFiles(std::vector<std::string>{"one.txt"}, "into");
    EXPECT_EQ(ReadFile(Root("into/one.txt")), "1");
    // The working directory is shared by the whole process, so it must not stay on local/ for
    // whatever runs next.
    fs::current_path(dir);
}

TEST_P(FtpHelperTest, DownloadsAndRespectsOverride) {
    auto bytes = helper->DownloadFileBytes("docs/guide.txt");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "guide text");
    EXPECT_FALSE(helper->DownloadFileBytes("docs/missing.txt"));
    helper->DownloadFile("docs/guide.txt", Path("got/guide.txt"));
    EXPECT_EQ(ReadFile(Path("got/guide.txt")), "guide text");
    WriteFile(Path("got/readme.txt"), "mine");
    // With false an existing local file wins: its content stays and the skip is logged.
    helper->DownloadFile("readme.txt", Path("got/readme.txt"), false);
    EXPECT_EQ(ReadFile(Path("got/readme.txt")), "mine");
    EXPECT_TRUE(LogContains("本地 " + Path("got/readme.txt") + " 文件已存在"));
}

TEST_P(FtpHelperTest, LineBreaksInRemotePathsAreRefused) {
    // A line break ends an FTP command, so the text after it would reach the server as a command
    // of its own and delete readme.txt. The listing throws while MakeDirectory answers false, and
    // the file still being there shows that no DELE was carried out.
    EXPECT_THROW(helper->GetAllFtpListDirectory("docs\r\nDELE readme.txt"),
                 Vorn::ArgumentException);
    EXPECT_FALSE(helper->MakeDirectory("x\r\nDELE readme.txt"));
    EXPECT_TRUE(fs::exists(Root("readme.txt")));
}

TEST_P(FtpHelperTest, WrongLoginFailsAndNoPasswordIsLogged) {
    FtpHelper wrong(uri, "tools", "bad-secret");
    // The same failed login surfaces in different ways: the name listing throws, while the
    // detailed listing and the download return empty results. The log check comes last so that it
    // covers the messages of these three calls.
    EXPECT_THROW(wrong.GetAllFtpListDirectory(), std::exception);
    EXPECT_TRUE(wrong.GetAllFtpListDirectoryDetails().empty());
    EXPECT_FALSE(wrong.DownloadFileBytes("readme.txt"));
    EXPECT_FALSE(LogContains("bad-secret"));
}

}  // namespace
