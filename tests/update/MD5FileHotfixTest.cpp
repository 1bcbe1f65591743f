/*
 * Runs the hotfix updater end to end against a local HTTP or FTP server and checks what it
 * reports, requests and leaves on disk. Most tests call Install to lay down an old state, Publish
 * to write the new files and list to the remote root, optionally set a server fault, then Run. Run
 * pumps frames until the callback sees an end, and the test compares the recorder's events, the
 * server's request record and the outer folder. The fixture's relativePath links these steps,
 * because Install, Outer and the runner all use it, so it has to be set before them.
 */
#include "update/MD5FileHotfix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "UpdateTestSupport.h"
#include "base/Md5.h"
#include "core/VornCore.h"
#include "filesystem/OuterPackage.h"
#include "update/MD5Manager.h"

using namespace Vorn::Framework;
using namespace UpdateTest;
namespace fs = std::filesystem;
using Vorn::Core::FileSystem::OuterPackage;

namespace {

// Records what a run reported.
class Recorder : public IHotfixCallback {
public:
    void OnPrepare() override { events.push_back("prepare"); }
    void OnProcess(float p) override { progress.push_back(p); }
    void OnError(std::exception_ptr e) override {
        events.push_back("error");
        error = Engine::Debug::Describe(e);
    }
    void OnComplate() override { events.push_back("complete"); }
    void OnCancel() override { events.push_back("cancel"); }
    // Progress values go to their own vector, so they never count as an end; only error, complete
    // or cancel makes this true.
    bool Ended() const {
        return std::any_of(events.begin(), events.end(), [](auto& e) { return e != "prepare"; });
    }
    std::vector<std::string> events;
    std::vector<float> progress;
    std::string error;
};

using Files = std::map<std::string, std::string>;

class MD5FileHotfixTest : public TransferTest {
public:
    // The base set-up runs first, and the remote folder is created before the server that is told
    // to serve it.
    void SetUp() override {
        TransferTest::SetUp();
        OuterPackage::Init(Path("data"));
        fs::create_directories(Path("remote"));
        http = std::make_unique<TestHttpServer>(Path("remote"));
    }
    void TearDown() override {
        TransferTest::TearDown();
        http->Stop();
    }

    // Maps a name from the list to its place on disk: with the default relativePath, "a.txt"
    // becomes the real path of "Config/a.txt". A test that changes relativePath moves every later
    // Install and check with it.
    std::string Outer(const std::string& name) const {
        return OuterPackage::GetRealPath(relativePath + name);
    }

    // Edits the published list as text (names the list encoder would not write).
    void RewriteList(const std::string& from, const std::string& to) {
        std::string text = ReadFile(Path("remote/MD5Version.xml"));
        std::size_t at = text.find(from);
        // This assertion leaves only the helper, so the calling test goes on with an unedited
        // list. It must come before the replace, which would throw on npos.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        WriteFile(Path("remote/MD5Version.xml"), text);
    }

    // A smaller bound for the list or for downloads, so that tests stay quick.
    void SetBounds(std::int64_t maxVersionListBytes, std::int64_t maxDownloadBytes) {
        // Starts from the current settings so that only the two bounds change and the rest, such
        // as the FTP login, is kept.
        auto setting = TransferSetting::Get();
        setting.maxVersionListBytes = maxVersionListBytes;
        setting.maxDownloadBytes = maxDownloadBytes;
        TransferSetting::Set(setting);
    }

    // Writes files to the remote root and its list (MD5s in upper case when asked).
    void Publish(const Files& files, bool upperCase = false,
                 const std::vector<std::string>& extraNames = {}) {
        // The MD5 and size come from the same content that is written, so list and files agree
        // until a test sets a fault or edits the list. Files published earlier are not deleted;
        // only the list is replaced as a whole.
        MD5FileDictionary list;
        for (const auto& [name, content] : files) {
            WriteFile(Path("remote/" + name), content);
            std::string md5 = Vorn::Md5::OfText(content);
            if (upperCase)
                std::transform(md5.begin(), md5.end(), md5.begin(), ::toupper);
            // Files is a sorted map, so entries enter the list in name order. The batch tests
            // count on this to know which files share a batch.
            list.Add({name, md5, static_cast<std::int64_t>(content.size())});
        }
        // These names get a list entry but no file behind them, which suits lists that must be
        // refused before any download.
        for (const auto& name : extraNames)
            list.Add({name, std::string(32, '0'), 1});
        WriteFile(Path("remote/MD5Version.xml"), MD5Manager::EncodeMD5Version(list));
    }
    // Puts files and their list in the outer package, as a finished earlier run leaves them.
    void Install(const Files& files) {
        // Unlike Publish, this writes below Outer, so the list lands where the updater looks for
        // its local one. Files already there under other names stay.
        MD5FileDictionary list;
        for (const auto& [name, content] : files) {
            WriteFile(Outer(name), content);
            list.Add({name, Vorn::Md5::OfText(content), static_cast<std::int64_t>(content.size())});
        }
        WriteFile(Outer("MD5Version.xml"), MD5Manager::EncodeMD5Version(list));
    }

    // Performs one whole run with the HTTP server as root. The checks inside are EXPECT because
    // ASSERT cannot be used in a function that returns a value; after a timeout the caller still
    // gets the recorder and fails on its events.
    std::shared_ptr<Recorder> Run() {
        auto runner = MD5FileHotfix::GetInstance();
        runner->RelativePath = relativePath;
        runner->SetRootUri(http->Url());
        runner->SetNetType(NetType::HTTP);
        auto recorder = std::make_shared<Recorder>();
        runner->StartHotfixAsync(recorder);
        EXPECT_TRUE(FramesUntil([&] { return recorder->Ended(); }));
        // The end of a run does not prove that its stopped transfers are finished. Waiting for
        // idle keeps later reads of the request record and of the files from racing with them.
        EXPECT_TRUE(WebManager::Instance().WaitUntilIdle(std::chrono::seconds(10)));
        lastMaxBatch = runner->MaxBatch();
        return recorder;
    }

    // Files requested from the server (the list itself left out).
    std::vector<std::string> Fetched() const {
        std::vector<std::string> paths;
        for (const auto& record : http->Requests()) {
            if (record.path != "/MD5Version.xml")
                paths.push_back(record.path.substr(1));
        }
        // Transfers of one batch may reach the server in any order, so the paths are sorted to be
        // comparable. Duplicates stay in, which makes a file requested twice show up as a
        // mismatch.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::unique_ptr<TestHttpServer> http;
    std::string relativePath = "Config/";
    int lastMaxBatch = -1;
};

// Two-digit names make name order equal number order, so f00 to f04 form the first batch. File i
// carries i * 100 dots, so f00 has none and f11 has 1100. Versions "one" and "two" are equally
// long, hence an update changes the MD5 but not the size.
Files Numbered(int count, const std::string& version) {
    Files files;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.txt", i);
        files[name] =
            version + " content of " + name + std::string(static_cast<std::size_t>(i * 100), '.');
    }
    return files;
}

// One row of the update table: how to set up both sides, and what the run must then have reported,
// requested and left behind. Rows are brace-initialized by position, so a new field belongs at the
// end with a default value.
struct RunCase {
    const char* name;
    std::function<void(MD5FileHotfixTest&)> arrange;
    bool succeeds;
    std::vector<std::string> fetched;  // files asked of the server
    Files outerAfter;                  // files the outer folder then holds
    Files listAfter;                   // what the local list then describes (name -> content)
    int maxBatch = -1;                 // -1: not checked
    // A part of the error message that must appear; null skips the check.
    const char* errorText = nullptr;
    Files orElse = {};  // files that may hold this content instead (transfers
                        // stopped when their batch failed may or may not have landed)
};

class MD5FileHotfixTable : public MD5FileHotfixTest {
public:
    // Arranges, runs and checks one row. It does not clean up, so a caller with several rows has
    // to reset folders, server and settings between calls.
    void Check(const RunCase& row) {
        row.arrange(*this);
        auto recorder = Run();
        EXPECT_EQ(recorder->events.back(), row.succeeds ? "complete" : "error") << recorder->error;
        if (row.errorText) {
            EXPECT_NE(recorder->error.find(row.errorText), std::string::npos) << recorder->error;
        }
        // Transfers of a failing batch are stopped as soon as one fails, so those
        // listed in orElse may not have been asked for at all.
        std::vector<std::string> fetched = Fetched();
        std::vector<std::string> expected;
        for (const auto& name : row.fetched) {
            // A name in orElse is expected only if the server really saw it; any other name in
            // row.fetched must have been requested. A request for a name outside row.fetched fails
            // the comparison in both cases.
            bool maybe = row.orElse.count(name) > 0;
            bool asked = std::find(fetched.begin(), fetched.end(), name) != fetched.end();
            if (!maybe || asked)
                expected.push_back(name);
        }
        EXPECT_EQ(fetched, expected);
        // Looks only at the names given in the row; an additional file in the folder is not
        // noticed here.
        for (const auto& [name, content] : row.outerAfter) {
            std::string got = ReadFile(Outer(name));
            auto other = row.orElse.find(name);
            if (other != row.orElse.end() && got == other->second)
                continue;
            EXPECT_EQ(got, content) << name;
        }
        auto list = MD5Manager::DecodeMD5Version(Outer("MD5Version.xml"));
        // The equal count together with the lookup of each name below proves that the list holds
        // exactly the expected names, with no leftovers.
        EXPECT_EQ(list.Count(), row.listAfter.size());
        for (const auto& [name, content] : row.listAfter) {
            ASSERT_TRUE(list.Contains(name)) << name;
            EXPECT_EQ(list.Find(name)->MD5, Vorn::Md5::OfText(content)) << name;
        }
        if (row.maxBatch >= 0) {
            EXPECT_EQ(lastMaxBatch, row.maxBatch);
        }
        if (row.succeeds) {
            // (A failed run may leave partial files of stopped transfers, for the next run to
            // continue.)
            for (const auto& entry :
                 fs::recursive_directory_iterator(OuterPackage::GetRealPath("Config/"))) {
                EXPECT_NE(entry.path().extension(), ".part") << entry.path();
            }
            // Progress may repeat a value but not fall, and a completed run has to finish on
            // exactly 1.
            EXPECT_EQ(recorder->progress.back(), 1.0f);
            EXPECT_TRUE(std::is_sorted(recorder->progress.begin(), recorder->progress.end()));
        }
    }
};

// Entries of b win over those of a. The first argument is taken by value, so the caller's map
// stays as it was.
Files Merge(Files a, const Files& b) {
    for (const auto& [k, v] : b)
        a[k] = v;
    return a;
}

TEST_F(MD5FileHotfixTable, UpdateRuns) {
    Files v1 = {{"a.txt", "alpha 1"}, {"b/b.txt", "beta 1"}, {"c.bin", std::string(70000, 'c')}};
    // "beta 1" and "beta 2" have the same length, so only the MD5 tells that b/b.txt has changed.
    Files v2 = Merge(v1, {{"b/b.txt", "beta 2"}});
    Files twelve1 = Numbered(12, "one");
    Files twelve2 = Numbered(12, "two");
    auto names = [](const Files& files) {
        std::vector<std::string> out;
        for (const auto& [name, content] : files)
            out.push_back(name);
        return out;
    };
    // Names come out sorted, so the first ten are f00.txt to f09.txt, the two batches of five that
    // are started before the failing run stops.
    std::vector<std::string> firstTen = names(twelve2);
    firstTen.resize(10);
    // Kept so that each row can start from the same settings, even after a row that lowered the
    // bounds.
    const auto setting = TransferSetting::Get();
    // A changed file whose transfer goes wrong: the run fails and the old file and list stay.
    auto BadDownload = [&v1, &v2](const char* row, Fault fault) {
        // The inner lambda refers to v1 and v2 by reference, which holds because both outlive the
        // table of rows. The fault is copied into it, since the parameter is gone when the row
        // runs. In the corrupted case "beta X" is as long as the listed "beta 2", so the size
        // alone cannot expose it.
        return RunCase{row,
                       [&v1, &v2, fault](auto& t) {
                           t.Install(v1);
                           t.Publish(v2);
                           t.http->SetFault("b/b.txt", fault);
                       },
                       false,
                       {"b/b.txt"},
                       v1,
                       v1,
                       -1,
                       "HotFix:download remote :"};
    };
    // A remote list with one bad name beside the installed files: refused before any download.
    auto Refused = [&v1](const char* row, const std::string& name, const char* errorText) {
        // The good entries match the installed files, so the added name is the only thing wrong
        // with the list. It is captured by value because the row runs after this call has
        // returned.
        return RunCase{row,
                       [&v1, name](auto& t) {
                           t.Install(v1);
                           t.Publish(v1, false, {name});
                       },
                       false,
                       {},
                       v1,
                       v1,
                       -1,
                       errorText};
    };
    std::vector<RunCase> rows = {
        {"first run, no local list", [&](auto& t) { t.Publish(v1); }, true, names(v1), v1, v1, 1},
        {"nothing changed",
         [&](auto& t) {
             // With nothing to download the run still reports one batch and completes.
             t.Install(v1);
             t.Publish(v1);
         },
         true,
         {},
         v1,
         v1,
         1},
        {"one file changed",
         [&](auto& t) {
             t.Install(v1);
             t.Publish(v2);
         },
         true,
         {"b/b.txt"},
         v2,
         v2,
         1},
        {"a file removed from the list",
         [&](auto& t) {
             // Dropping an entry from the remote list does not delete the local file: a.txt is
             // still expected on disk, while the new local list describes only the other two.
             t.Install(v1);
             Files fewer = v1;
             fewer.erase("a.txt");
             t.Publish(fewer);
         },
         true,
         {},
         v1,
         Files{{"b/b.txt", "beta 1"}, {"c.bin", v1["c.bin"]}}},
        {"upper-case MD5s",
         [&](auto& t) {
             // The same MD5s in another letter case must count as equal; a plain text comparison
             // would fetch all three files again. The resulting local list is expected in lower
             // case.
             t.Install(v1);
             t.Publish(v1, true);
         },
         true,
         {},
         v1,
         v1},
        {"twelve files in three batches",
         [&](auto& t) {
             // All twelve files differ, and batches of five give 5 + 5 + 2, hence three.
             t.Install(twelve1);
             t.Publish(twelve2);
         },
         true, names(twelve2), twelve2, twelve2, 3},
        {"a failing second batch",
         [&](auto& t) {
             t.Install(twelve1);
             t.Publish(twelve2);
             // f07.txt lies in the second batch, f05 to f09. The first batch has landed by then,
             // so f00 to f04 hold the new content, while the third batch is never requested. f07
             // keeps its old content, its four neighbours may hold either version, and the local
             // list stays old because it is replaced only by a run that completes.
             t.http->SetFault("f07.txt", {.status = 500});
         },
         false, firstTen, Merge(twelve1, Numbered(5, "two")), twelve1, 3,
         "HotFix:download remote :",
         Files{{"f05.txt", twelve2["f05.txt"]},
               {"f06.txt", twelve2["f06.txt"]},
               {"f08.txt", twelve2["f08.txt"]},
               {"f09.txt", twelve2["f09.txt"]}}},
        BadDownload("a corrupted download", {.corruptWith = "beta X"}),
        Refused("a list naming ../x", "../x", "climbs above"),
        Refused("a list naming an absolute path", "/etc/x", "absolute"),
        Refused("a list naming a/..", "a/..", "does not name a file"),
        Refused("a list naming the local list", "MD5Version.xml",
                "collides with a file of the updater"),
        Refused("a list naming another entry's temporary file", "a.txt.part",
                "temporary file of another entry"),
        Refused("a list naming one file twice, once with a backslash", "b\\b.txt",
                "same file as another entry"),
        {"a name holding a NUL reference",
         [&](auto& t) {
             // The remote side also holds a changed b/b.txt, so the empty fetched list shows that
             // one bad name stops the good downloads too.
             t.Install(v1);
             t.Publish(v2);
             t.RewriteList("name=\"a.txt\"", "name=\"a&#0;b\"");
         },
         false,
         {},
         v1,
         v1,
         -1,
         "NUL"},
        {"a local file damaged while both lists agree",
         [&](auto& t) {
             t.Install(v1);
             t.Publish(v1);
             // "alpha X" is as long as "alpha 1", so neither the lists nor the file size reveal
             // the damage; the updater has to hash the file on disk.
             WriteFile(t.Outer("a.txt"), "alpha X");
         },
         true,
         {"a.txt"},
         v1,
         v1,
         1},
        {"a local file deleted while both lists agree",
         [&](auto& t) {
             t.Install(v1);
             t.Publish(v1);
             // Comparing the two lists would find no work here, so the run must also look for the
             // file itself.
             fs::remove(t.Outer("b/b.txt"));
         },
         true,
         {"b/b.txt"},
         v1,
         v1,
         1},
        BadDownload("a download announced larger than the list says",
                    {.corruptWith = std::string(200000, 'x')}),
        BadDownload("a download without a length that never ends",
                    {.noContentLength = true, .endless = true}),
        {"a list without an end",
         [&](auto& t) {
             t.Install(v1);
             t.Publish(v2);
             // The endless answer announces no length, so the limit of 100000 bytes has to be
             // applied to what arrives. Without it the run would not end.
             t.SetBounds(100000, 1 << 20);
             t.http->SetFault("MD5Version.xml", {.noContentLength = true, .endless = true});
         },
         false,
         {},
         v1,
         v1,
         -1,
         "download remote version file fail"},
    };
    for (const RunCase& row : rows) {
        SCOPED_TRACE(row.name);
        Vorn::Framework::TransferSetting::Set(setting);
        // A fresh outer folder, remote root and server record for each row.
        fs::remove_all(OuterPackage::GetRealPath(""));
        fs::remove_all(Path("remote"));
        fs::create_directories(Path("remote"));
        // Faults belong to the server object, so replacing it also drops those set by the previous
        // row.
        http->Stop();
        http = std::make_unique<TestHttpServer>(Path("remote"));
        Check(row);
    }
}

TEST_F(MD5FileHotfixTable, FirstRunFetchesEverything) {
    Files v1 = {{"a.txt", "alpha 1"}, {"b/b.txt", "beta 1"}};
    // Goes through the same checks as a table row; the log lines below, one for each fetched file,
    // are what this test adds.
    Check({"first run", [&](auto& t) { t.Publish(v1); }, true, {"a.txt", "b/b.txt"}, v1, v1, 1});
    EXPECT_TRUE(LogContains("#Vorn# a.txt"));
    EXPECT_TRUE(LogContains("#Vorn# b/b.txt"));
}

// With f06.txt answering 404, the message names all five files of the second batch, f05 to f09,
// and not just the one that failed. The last URI has its comma too, so the text ends in ", Fail".
TEST_F(MD5FileHotfixTest, FailedBatchNamesItsRemotePathsEachFollowedByAComma) {
    Install(Numbered(12, "one"));
    Publish(Numbered(12, "two"));
    http->SetFault("f06.txt", {.status = 404});
    auto recorder = Run();
    std::string expected = "HotFix:download remote :";
    for (int i = 5; i < 10; ++i)
        expected += http->Url("f0" + std::to_string(i) + ".txt") + ",";
    EXPECT_NE(recorder->error.find(expected + " Fail"), std::string::npos) << recorder->error;
}

TEST_F(MD5FileHotfixTest, InterruptedRunResumesAndFetchesOnlyWhatIsMissing) {
    Files v1 = Numbered(7, "one");
    Files v2 = Numbered(7, "two");
    // big.bin is new in this version and sorts before the numbered files, so it shares the first
    // batch with f00 to f03.
    v2["big.bin"] = std::string(300000, 'B');
    Install(v1);
    Publish(v2);
    // The connection breaks after 100000 of 300000 bytes, which leaves a partial file to continue
    // from.
    http->SetFault("big.bin", {.dropAfter = 100000});
    auto first = Run();
    EXPECT_EQ(first->events.back(), "error");
    EXPECT_TRUE(fs::exists(Outer("big.bin.part")));  // kept: it can be continued
    EXPECT_EQ(MD5Manager::DecodeMD5Version(Outer("MD5Version.xml")).Find("f00.txt")->MD5,
              Vorn::Md5::OfText(v1["f00.txt"]));  // old list still in place

    // Which neighbours of big.bin landed before the batch was stopped depends on timing, so the
    // expected second fetch is read off the disk instead of being written down here.
    std::vector<std::string> stillWrong;
    for (const auto& [name, content] : v2) {
        if (ReadFile(Outer(name)) != content)
            stillWrong.push_back(name);
    }
    http->ClearFaults();
    // Marks where the second run's requests begin in the server's record.
    std::size_t before = http->Requests().size();
    auto second = Run();
    EXPECT_EQ(second->events.back(), "complete") << second->error;
    std::vector<HttpRecord> requests = http->Requests();
    std::vector<std::string> again;
    for (std::size_t i = before; i < requests.size(); ++i) {
        if (requests[i].path == "/big.bin") {
            // The partial file holds bytes 0 to 99999, so the next one needed is number 100000; a
            // request without this range would download the whole file again.
            EXPECT_EQ(requests[i].headers["range"], "bytes=100000-");
        }
        if (requests[i].path != "/MD5Version.xml")
            again.push_back(requests[i].path.substr(1));
    }
    // Files that landed in the first run are not fetched again.
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, stillWrong);
    EXPECT_NE(std::find(again.begin(), again.end(), "big.bin"), again.end());
    for (const auto& [name, content] : v2)
        EXPECT_EQ(ReadFile(Outer(name)), content) << name;
    EXPECT_FALSE(fs::exists(Outer("big.bin.part")));
}

TEST_F(MD5FileHotfixTest, RemoteListThatCannotBeFetchedOrReadEndsWithAnError) {
    // Nothing has been published yet, so the server has no list to give.
    auto missing = Run();
    EXPECT_EQ(missing->events, (std::vector<std::string>{"prepare", "error"}));
    EXPECT_NE(missing->error.find("HotFix:download remote version file fail"), std::string::npos);
    // This list arrives intact but its entry has no md5. The error has to name the missing
    // attribute, which shows that the decoder's own message reaches OnError.
    WriteFile(Path("remote/MD5Version.xml"), "<MD5Files><File name=\"a\"/></MD5Files>");
    auto unreadable = Run();
    EXPECT_EQ(unreadable->events.back(), "error");
    EXPECT_NE(unreadable->error.find("\"md5\""), std::string::npos) << unreadable->error;
}

// Lists the updater must refuse before it fetches anything: the old local list
// survives byte for byte and the temporary folder keeps no body.
TEST_F(MD5FileHotfixTest, RefusedListsLeaveTheOldListByteForByte) {
    struct Case {
        const char* name;
        // An empty path makes the outer root itself the target folder, so a listed name can reach
        // into Temp_Download, where the updater keeps its own files. The second row writes that
        // folder in lower case, so the comparison must ignore case.
        std::string relativePath;
        std::function<void(MD5FileHotfixTest&)> arrange;
        const char* errorText;
    };
    Files v1 = {{"a.txt", "alpha 1"}, {"b/b.txt", "beta 1"}};
    Files v2 = {{"a.txt", "alpha 2"}, {"b/b.txt", "beta 2"}};
    const Case cases[] = {
        {"the downloaded list's own name", "",
         [&](auto& t) { t.Publish(v2, false, {"Temp_Download/MD5Version.xml"}); },
         "collides with a file of the updater"},
        {"a file in the download folder", "",
         [&](auto& t) { t.Publish(v2, false, {"temp_download/x.bin"}); },
         "collides with a file of the updater"},
        {"the local list's temporary file", "Config/",
         [&](auto& t) { t.Publish(v2, false, {"MD5Version.xml.part"}); },
         "collides with a file of the updater"},
        {"an endless list", "Config/",
         [&](auto& t) {
             t.Publish(v2);
             t.http->SetFault("MD5Version.xml", {.noContentLength = true, .endless = true});
         },
         "download remote version file fail"},
        {"a list announced past its bound", "Config/",
         [&](auto& t) {
             t.Publish(v2);
             // 300000 bytes exceed the bound of 200000 set below, and here the answer announces
             // its length, unlike the endless one.
             t.http->SetFault("MD5Version.xml", {.corruptWith = std::string(300000, ' ')});
         },
         "download remote version file fail"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove_all(OuterPackage::GetRealPath(""));
        fs::remove_all(Path("remote"));
        fs::create_directories(Path("remote"));
        http->Stop();
        http = std::make_unique<TestHttpServer>(Path("remote"));
        // Has to precede Install and the reading of the old list, since both find their folder
        // through it.
        relativePath = row.relativePath;
        SetBounds(200000, 1 << 20);
        Install(v1);
        const std::string before = ReadFile(Outer("MD5Version.xml"));
        row.arrange(*this);
        auto recorder = Run();
        EXPECT_EQ(recorder->events.back(), "error");
        EXPECT_NE(recorder->error.find(row.errorText), std::string::npos) << recorder->error;
        EXPECT_EQ(Fetched(), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(Outer("MD5Version.xml")), before);
        for (const auto& [name, content] : v1)
            EXPECT_EQ(ReadFile(Outer(name)), content) << name;
        // The download folder may not exist after a refusal; with an error code the iterator is
        // then simply at its end instead of throwing.
        std::error_code ignored;
        for (const auto& entry :
             fs::directory_iterator(OuterPackage::GetRealPath("Temp_Download"), ignored)) {
            // Even the endless answer must not have written more to disk than the list bound
            // allows.
            EXPECT_LE(fs::file_size(entry.path()), 200000u) << entry.path();
        }
    }
}

TEST_F(MD5FileHotfixTest, BackslashNamesAreFolderSeparators) {
    Publish({{"a.txt", "alpha"}, {"sub/big.bin", std::string(5000, 'b')}});
    // Only the name in the list changes; the server still holds the file at sub/big.bin. The run
    // therefore has to turn the backslash into a slash both for the request and for the local
    // path.
    RewriteList("name=\"sub/big.bin\"", "name=\"sub\\big.bin\"");
    auto recorder = Run();
    EXPECT_EQ(recorder->events.back(), "complete") << recorder->error;
    EXPECT_EQ(ReadFile(Outer("sub/big.bin")), std::string(5000, 'b'));
    EXPECT_EQ(http->RequestCount("sub/big.bin"), 1);
    // The next run finds the file in place under the list's own name.
    auto again = Run();
    EXPECT_EQ(again->events.back(), "complete") << again->error;
    EXPECT_EQ(http->RequestCount("sub/big.bin"), 1);
}

TEST_F(MD5FileHotfixTest, PlantedTemporaryLinkIsNotFollowed) {
    WriteFile(Path("outside.txt"), "outside");
    Publish({{"ok.txt", "the real content"}});
    // No Install has run here, so the folder must be made before a link can be placed in it.
    fs::create_directories(fs::path(Outer("ok.txt")).parent_path());
    // The link sits exactly where the download writes its temporary file. Opening it for writing
    // would overwrite outside.txt, and renaming it into place would leave ok.txt as a link.
    fs::create_symlink(Path("outside.txt"), Outer("ok.txt.part"));
    auto recorder = Run();
    EXPECT_EQ(recorder->events.back(), "complete") << recorder->error;
    EXPECT_EQ(ReadFile(Path("outside.txt")), "outside");
    EXPECT_FALSE(fs::is_symlink(Outer("ok.txt")));
    EXPECT_EQ(ReadFile(Outer("ok.txt")), "the real content");
}

// A request cancelled after every transfer of it succeeded ends the run with
// OnCancel; the old list stays. The transfer stalls in the server, and no
// frame runs between its end and the cancel, so the routine sees both at once.
TEST_F(MD5FileHotfixTest, RequestCancelledAfterItsTransfersEndsTheRunWithOnCancel) {
    struct Case {
        const char* name;
        std::string stalled;  // the path whose transfer is cancelled
    };
    Files v1 = {{"a.txt", "alpha 1"}};
    Files v2 = {{"a.txt", "alpha 2"}};
    for (const Case& row : {Case{"while the list downloads", "MD5Version.xml"},
                            Case{"while a batch downloads", "a.txt"}}) {
        SCOPED_TRACE(row.name);
        http->ClearFaults();
        Install(v1);
        Publish(v2);
        const std::string before = ReadFile(Outer("MD5Version.xml"));
        // The pause keeps the transfer open long enough for the test to stop running frames and
        // pick up the current request before it is done.
        http->SetFault(row.stalled, {.stallMs = 300});
        auto runner = MD5FileHotfix::GetInstance();
        runner->RelativePath = relativePath;
        runner->SetRootUri(http->Url());
        runner->SetNetType(NetType::HTTP);
        auto recorder = std::make_shared<Recorder>();
        // The server lives through both rows and its record grows, so the wait below compares with
        // this earlier count and not with zero.
        int asked = http->RequestCount(row.stalled);
        runner->StartHotfixAsync(recorder);
        ASSERT_TRUE(FramesUntil([&] { return http->RequestCount(row.stalled) > asked; }));
        auto request = runner->CurrentRequest();
        ASSERT_TRUE(request);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Sleeps rather than running frames: a frame here could let the routine see the finished
        // request and move on before the cancel.
        while (!request->IsDone() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(request->IsDone());
        // Proves that the transfers themselves succeeded, so the cancel event below can come only
        // from the call to Cancle.
        EXPECT_FALSE(request->Fail());
        request->Cancle();
        ASSERT_TRUE(FramesUntil([&] { return recorder->Ended(); }));
        EXPECT_EQ(recorder->events, (std::vector<std::string>{"prepare", "cancel"}));
        EXPECT_EQ(runner->CurrentRequest(), nullptr);
        EXPECT_EQ(ReadFile(Outer("MD5Version.xml")), before);
    }
}

// The last step fails (its folder or the copy of the list): OnError with that
// failure, and the old list and files stay as they were.
TEST_F(MD5FileHotfixTest, FinishingFailureKeepsTheOldListAndFiles) {
    struct Case {
        const char* name;
        std::function<void(MD5FileHotfixTest&)> arrange;
    };
    Files v1 = {{"a.txt", "alpha 1"}};
    const Case cases[] = {
        {"the list's name is a folder",
         [](auto& t) {
             // The file has to go first so that a folder of the same name can take its place; the
             // list then cannot be copied onto it.
             fs::remove(t.Outer("MD5Version.xml"));
             WriteFile(t.Outer("MD5Version.xml/keep"), "k");
         }},
        {"the local folder is a file",
         [](auto& t) {
             fs::remove_all(t.Outer(""));
             WriteFile(OuterPackage::GetRealPath("Config"), "not a folder");
             // An empty list leaves nothing to download, so the failure comes from the last step
             // and not from a transfer into the blocked folder.
             t.Publish({});
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove_all(OuterPackage::GetRealPath(""));
        Install(v1);
        Publish(v1);
        row.arrange(*this);
        // Taken after arrange, so it holds the obstacle as well: MD5Version.xml/keep or the plain
        // file Config must also survive the run.
        std::map<std::string, std::string> before;
        for (const auto& entry : fs::recursive_directory_iterator(OuterPackage::GetRealPath(""))) {
            if (entry.is_regular_file())
                before[entry.path().string()] = ReadFile(entry.path().string());
        }
        auto recorder = Run();
        EXPECT_EQ(recorder->events.back(), "error");
        // The check of the last event alone would miss a completion reported before the error.
        EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "complete"), 0);
        for (const auto& [path, content] : before) {
            // The updater writes its downloaded list there, so changes in that folder are
            // expected.
            if (path.find("Temp_Download") == std::string::npos) {
                EXPECT_EQ(ReadFile(path), content) << path;
            }
        }
    }
}

TEST_F(MD5FileHotfixTest, HotFixAsyncEndsWhenTheRunHasEnded) {
    Files v1 = {{"a.txt", "alpha"}, {"b/b.txt", "beta"}};
    Publish(v1);
    auto runner = MD5FileHotfix::GetInstance();
    runner->RelativePath = relativePath;
    runner->SetRootUri(http->Url());
    runner->SetNetType(NetType::HTTP);
    auto recorder = std::make_shared<Recorder>();
    // Starts the routine by hand through the core, which gives a handle to wait on. The handle
    // must stay open until the run is over, not merely until it has begun.
    auto handle = Vorn::VornCore::Instance()->StartTask(runner->HotFixAsync(recorder));
    EXPECT_FALSE(handle.IsDone());
    EXPECT_EQ(runner->HotfixCallback(), recorder);
    ASSERT_TRUE(FramesUntil([&] { return handle.IsDone(); }));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"prepare", "complete"}));
    EXPECT_FALSE(runner->IsRunning());
    for (const auto& [name, content] : v1)
        EXPECT_EQ(ReadFile(Outer(name)), content) << name;
}

TEST_F(MD5FileHotfixTest, RemoteNamesAreEncodedIntoTheUri) {
    // Left as they are, "?" would start a query and "#" a fragment, so the server would be asked
    // for "q" or "hash". The local files keep their names unencoded.
    Files odd = {{"with space.txt", "s"}, {"q?x.txt", "q"}, {"hash#1.txt", "h"}};
    Publish(odd);
    auto recorder = Run();
    EXPECT_EQ(recorder->events.back(), "complete") << recorder->error;
    for (const auto& [name, content] : odd)
        EXPECT_EQ(ReadFile(Outer(name)), content) << name;
}

}  // namespace

namespace {

TEST_F(MD5FileHotfixTest, FtpRunTakesItsLoginFromTheSettings) {
    Files v1 = {{"a.txt", "alpha"}, {"d/b.txt", "beta"}};
    Publish(v1);
    // Serves the same remote folder that Publish fills, but over FTP and only with this login, so
    // a completed run shows that the login was taken from the settings.
    TestFtpServer ftp(Path("remote"), "updater", "from-settings");
    auto setting = TransferSetting::Get();
    setting.ftpUserName = "updater";
    setting.ftpPassword = "from-settings";
    TransferSetting::Set(setting);
    auto runner = MD5FileHotfix::GetInstance();  // made after the settings: takes their login
    runner->RelativePath = "Config/";
    runner->SetRootUri(ftp.Url());
    runner->SetNetType(NetType::FTP);
    auto recorder = std::make_shared<Recorder>();
    runner->StartHotfixAsync(recorder);
    ASSERT_TRUE(FramesUntil([&] { return recorder->Ended(); }));
    EXPECT_EQ(recorder->events.back(), "complete") << recorder->error;
    for (const auto& [name, content] : v1)
        EXPECT_EQ(ReadFile(Outer(name)), content) << name;
    // The password must not show up in the log, neither by itself nor as part of a logged URI.
    EXPECT_FALSE(LogContains("from-settings"));
}

}  // namespace
