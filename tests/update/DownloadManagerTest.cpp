/*
 * Runs the download manager against local HTTP and FTP servers that can be told to misbehave, and
 * checks what ends up on disk. A test builds a request of named tasks, starts it and runs frames
 * until the request ends; many tests then also wait for WebManager to go idle, so that no late
 * write or delete disturbs the file checks. Data collects in a ".part" file beside the target, and
 * the target is replaced when the transfer succeeds, so both names are examined. The managers are
 * shared between tests, so changed FTP credentials are put back.
 */
#include "update/DownloadManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "UpdateTestSupport.h"
#include "base/Md5.h"
#include "core/VornCore.h"
#include "update/WebDownloadCallback.h"

using namespace Vorn::Framework;
using namespace UpdateTest;
namespace fs = std::filesystem;

namespace {

// Byte i is seed + (i * 7 mod 61), a pattern that repeats after 61 bytes. Seed 'c' with size 3
// gives "cjq". Bytes lost, doubled or shifted change the content unless the distance is a multiple
// of 61; a shift of 500 is 8 * 61 + 12, so it shows.
std::string Content(std::size_t size, char seed) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(seed + static_cast<char>(i * 7 % 61));
    return text;
}

// Serves a folder with files of 100000, 20000, 3 and 0 bytes. The largest can be caught in
// mid-transfer once a fault slows it down, and the empty one covers a size of zero.
class DownloadManagerTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        WriteFile(Path("www/a.txt"), Content(100000, 'a'));
        WriteFile(Path("www/b.txt"), Content(20000, 'b'));
        WriteFile(Path("www/c.txt"), Content(3, 'c'));
        WriteFile(Path("www/empty.txt"), "");
        http = std::make_unique<TestHttpServer>(Path("www"));
    }
    // The server is stopped last, so anything the base class still winds down has a live peer
    // until then.
    void TearDown() override {
        TransferTest::TearDown();
        http->Stop();
    }

    // Queues the request through the resumable wait and runs frames until it ends.
    bool Download(const std::shared_ptr<DownloadRequest>& request) {
        // The result says that the request ended while frames were being run, not that it
        // succeeded. A failed request gives true as well, so callers look at Fail() themselves.
        auto handle = Vorn::VornCore::Instance()->StartTask(
            DownloadManager::Instance()->DownloadRequestAsync(request));
        return FramesUntil([&] { return handle.IsDone(); });
    }

    std::unique_ptr<TestHttpServer> http;
};

TEST_F(DownloadManagerTest, RequestOfThreeFilesLandsThemAndCallsBackOnTheMainThread) {
    auto request = DownloadRequest::Create();
    for (std::string name : {"a.txt", "b.txt", "empty.txt"}) {
        request->AddTask(name, http->Url(name), Path("out/" + name), NetType::HTTP);
    }
    // Set inside the callback and compared with the test's own thread, which is the one that runs
    // the frames.
    std::thread::id calledOn;
    int calls = 0;
    DownloadManager::Instance()->DownloadRequestAsync(
        request, Request::OnAllExcuted::FromCallable([&](auto) {
            calledOn = std::this_thread::get_id();
            ++calls;
        }));
    ASSERT_TRUE(FramesUntil([&] { return calls > 0; }));
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    EXPECT_FALSE(request->Fail());
    // The empty file is part of this request, so a task with a total of zero bytes must neither
    // hold the progress below 1 nor spoil the sum.
    EXPECT_FLOAT_EQ(request->Progress(), 1.0f);
    for (std::string name : {"a.txt", "b.txt", "empty.txt"}) {
        EXPECT_EQ(ReadFile(Path("out/" + name)), ReadFile(Path("www/" + name))) << name;
        // A partial file left here would be picked up by a later checked download to the same
        // target.
        EXPECT_FALSE(fs::exists(Path("out/" + name + ".part"))) << name;
    }
}

// The first request has five times the bytes and is slowed by 20 ms a chunk. If the two ran side
// by side, the second would end first and the order would flip.
TEST_F(DownloadManagerTest, SecondRequestStartsOnlyAfterTheFirstEnded) {
    Fault slow;
    slow.chunkDelayMs = 20;
    http->SetFault("a.txt", slow);
    auto first = DownloadRequest::Create();
    first->AddTask("a", http->Url("a.txt"), Path("out/a.txt"), NetType::HTTP);
    auto second = DownloadRequest::Create();
    second->AddTask("b", http->Url("b.txt"), Path("out/b.txt"), NetType::HTTP);
    std::vector<std::string> order;
    auto manager = DownloadManager::Instance();
    manager->DownloadRequestAsync(
        first, Request::OnAllExcuted::FromCallable([&](auto) { order.push_back("first"); }));
    manager->DownloadRequestAsync(
        second, Request::OnAllExcuted::FromCallable([&](auto) { order.push_back("second"); }));
    ASSERT_TRUE(FramesUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(http->RequestCount("b.txt"), 1);
}

// One 404 among three tasks fails and cancels the whole request, and the completion callback is
// not called. A caller therefore learns of a failure from Fail() or from the end of the wait, not
// from onAllExcuted.
TEST_F(DownloadManagerTest, FailedTaskFailsTheRequestAndKeepsTheFileThatWasThere) {
    WriteFile(Path("out/missing.txt"), "old and good");
    auto request = DownloadRequest::Create();
    request->AddTask("a", http->Url("a.txt"), Path("out/a.txt"), NetType::HTTP);
    request->AddTask("missing", http->Url("missing.txt"), Path("out/missing.txt"), NetType::HTTP);
    request->AddTask("c", http->Url("c.txt"), Path("out/c.txt"), NetType::HTTP);
    bool called = false;
    // Set on the request itself, because Download uses the overload that takes no callback.
    request->onAllExcuted = Request::OnAllExcuted::FromCallable([&](auto) { called = true; });
    ASSERT_TRUE(Download(request));
    EXPECT_TRUE(request->Fail());
    EXPECT_TRUE(request->IsCancel());
    // The request may end while its other transfers are still running. Frames go on until none is
    // active, which also gives a callback sent by mistake the time to arrive before the check.
    FramesUntil([] { return WebManager::Instance().ActiveCount() == 0; });
    EXPECT_FALSE(called);
    // The target is not touched when a transfer begins, so the old text outlasts the 404.
    EXPECT_EQ(ReadFile(Path("out/missing.txt")), "old and good");
    EXPECT_FALSE(fs::exists(Path("out/missing.txt.part")));
    EXPECT_TRUE(LogContains("Download Error:"));
    EXPECT_TRUE(LogContains("(404)"));
}

// Without a Content-Length the total is unknown and MaxSize stays at zero or below. Progress must
// then report 0 and not a ratio over that total, and go to 1 when the file is complete.
TEST_F(DownloadManagerTest, WithoutContentLengthProgressStaysZeroUntilDone) {
    Fault noLength;
    noLength.noContentLength = true;
    noLength.chunkDelayMs = 30;
    http->SetFault("a.txt", noLength);
    auto request = DownloadRequest::Create();
    auto task = request->AddTask("a", http->Url("a.txt"), Path("out/a.txt"), NetType::HTTP);
    auto handle = Vorn::VornCore::Instance()->StartTask(
        DownloadManager::Instance()->DownloadRequestAsync(request));
    // The second condition ends the wait if the transfer finishes before a frame has seen any
    // bytes. The 30 ms a chunk keep it running long enough for the checks in mid-transfer.
    ASSERT_TRUE(FramesUntil([&] { return task->DownloadedSize() > 0 || handle.IsDone(); }));
    EXPECT_LE(task->MaxSize(), 0);
    EXPECT_EQ(request->Progress(), 0.0f);
    ASSERT_TRUE(FramesUntil([&] { return handle.IsDone(); }));
    EXPECT_FALSE(request->Fail());
    EXPECT_FLOAT_EQ(request->Progress(), 1.0f);
    EXPECT_EQ(ReadFile(Path("out/a.txt")), ReadFile(Path("www/a.txt")));
}

// Each row: a server fault on a.txt, and what the task must make of it.
struct FaultCase {
    const char* name;
    Fault fault;
    bool withChecks;  // the task carries the list's MD5 and size
    // When false, the request must fail and the target must still hold its previous text.
    bool succeeds;
};

TEST_F(DownloadManagerTest, ServerFaultsFailTheTaskAndNeverReplaceTheFile) {
    std::string good = ReadFile(Path("www/a.txt"));
    std::string md5 = Vorn::Md5::OfText(good);
    // Checks are given where the transfer alone would look complete. Announcing 100 bytes too few
    // makes the client stop at 99900, which is wrong only against the listed 100000; the corrupted
    // body has the right length and fails by its MD5. The single redirect goes without checks,
    // because it delivers b.txt, which cannot match the digest of a.txt.
    std::vector<FaultCase> cases = {
        {"plain", {}, true, true},
        {"drop at byte 5000", {.dropAfter = 5000}, false, false},
        {"announces more than it sends", {.announceExtra = 100}, false, false},
        {"sends more than it announces", {.announceExtra = -100}, true, false},
        {"status 500", {.status = 500}, false, false},
        {"stalls past the read time-out", {.stallMs = 4000}, false, false},
        {"corrupted body", {.corruptWith = std::string(good.size(), 'x')}, true, false},
        {"redirect once", {.redirectTo = "b.txt"}, false, true},
        {"redirects for ever", {.redirectTo = "a.txt"}, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        http->ClearFaults();
        http->SetFault("a.txt", row.fault);
        // Each row starts from an old target and no partial file. A leftover partial would make a
        // checked row resume from it instead of fetching the whole file.
        WriteFile(Path("out/a.txt"), "previous");
        fs::remove(Path("out/a.txt.part"));
        auto request = DownloadRequest::Create();
        if (row.withChecks) {
            request->AddTask("a", http->Url("a.txt"), Path("out/a.txt"), NetType::HTTP, md5,
                             static_cast<std::int64_t>(good.size()));
        } else {
            request->AddTask("a", http->Url("a.txt"), Path("out/a.txt"), NetType::HTTP);
        }
        ASSERT_TRUE(Download(request));
        ASSERT_TRUE(WebManager::Instance().WaitUntilIdle(std::chrono::seconds(10)));
        EXPECT_EQ(request->Fail(), !row.succeeds);
        // Three outcomes: the old text after a failure, a.txt's content after a success, and
        // b.txt's content when the success came through the redirect.
        std::string expected = !row.succeeds                  ? "previous"
                               : row.fault.redirectTo.empty() ? good
                                                              : ReadFile(Path("www/b.txt"));
        EXPECT_EQ(ReadFile(Path("out/a.txt")), expected);
        // A task with checks can resume from a partial file, so nothing is asserted about one in
        // those rows. Without checks there is no way to verify a joined file, and the partial must
        // be gone.
        if (!row.withChecks) {
            EXPECT_FALSE(fs::exists(Path("out/a.txt.part")));
        }
    }
}

// A partial of 1000 bytes leads to the header "bytes=1000-". If the server honours it, the
// remaining 99000 bytes are appended. If it sends the whole file instead, the partial must be
// dropped, or the result would be 101000 bytes long.
TEST_F(DownloadManagerTest, CheckedPartialFileResumesWithARange) {
    std::string good = ReadFile(Path("www/a.txt"));
    std::string md5 = Vorn::Md5::OfText(good);
    struct Row {
        const char* name;
        bool serverIgnoresRange;
        std::string partial;
    };
    // The last partial has the right length but foreign bytes. Joined with the rest it is exactly
    // 100000 bytes, so the size check passes and the MD5 has to catch it.
    std::vector<Row> rows = {
        {"server honours the range", false, good.substr(0, 1000)},
        {"server ignores the range", true, good.substr(0, 1000)},
        {"partial of other content", false, std::string(1000, 'z')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        http->ClearFaults();
        if (row.serverIgnoresRange)
            http->SetFault("a.txt", {.ignoreRange = true});
        fs::remove(Path("out/a.txt"));
        WriteFile(Path("out/a.txt.part"), row.partial);
        // The server's list grows over all rows, so the count taken here is the index of this
        // row's first request.
        int before = static_cast<int>(http->Requests().size());
        auto request = DownloadRequest::Create();
        request->AddTask("a", http->Url("a.txt"), Path("out/a.txt"), NetType::HTTP, md5,
                         static_cast<std::int64_t>(good.size()));
        ASSERT_TRUE(Download(request));
        ASSERT_TRUE(WebManager::Instance().WaitUntilIdle(std::chrono::seconds(10)));
        auto requests = http->Requests();
        ASSERT_GT(requests.size(), static_cast<std::size_t>(before));
        EXPECT_EQ(requests[before].headers["range"], "bytes=1000-");
        // True for the last row alone: its partial differs from the real start of the file and the
        // server does append to it. With the range ignored, the partial's content would not
        // matter.
        bool spliced = row.partial != good.substr(0, 1000) && !row.serverIgnoresRange;
        EXPECT_EQ(request->Fail(), spliced);
        if (spliced) {
            // The spliced result fails its MD5: nothing lands, and the next try starts afresh.
            EXPECT_FALSE(fs::exists(Path("out/a.txt")));
            EXPECT_FALSE(fs::exists(Path("out/a.txt.part")));
        } else {
            EXPECT_EQ(ReadFile(Path("out/a.txt")), good);
        }
    }
}

// The server answers the range request from another offset than the one asked for, so appending
// would leave a gap or an overlap. The attempt fails and takes the partial with it. That removal
// lets the second try succeed: with no partial it sends no range, and the fault, which is still
// set, has nothing to shift.
TEST_F(DownloadManagerTest, RangeFromElsewhereIsNeverSplicedAndTheNextTryStartsFromZero) {
    std::string good = ReadFile(Path("www/a.txt"));
    http->SetFault("a.txt", {.rangeShift = 500});
    WriteFile(Path("out/a.txt.part"), good.substr(0, 1000));
    auto add = [&](const std::shared_ptr<DownloadRequest>& request) {
        request->AddTask("a", http->Url("a.txt"), Path("out/a.txt"), NetType::HTTP,
                         Vorn::Md5::OfText(good), static_cast<std::int64_t>(good.size()));
    };
    auto first = DownloadRequest::Create();
    add(first);
    ASSERT_TRUE(Download(first));
    ASSERT_TRUE(WebManager::Instance().WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_TRUE(first->Fail());
    EXPECT_FALSE(fs::exists(Path("out/a.txt")));
    EXPECT_FALSE(fs::exists(Path("out/a.txt.part")));

    std::size_t before = http->Requests().size();
    auto second = DownloadRequest::Create();
    add(second);
    ASSERT_TRUE(Download(second));
    ASSERT_TRUE(WebManager::Instance().WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_FALSE(second->Fail());
    // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of 100000 bytes.
    EXPECT_TRUE(ReadFile(Path("out/a.txt")) == good);
    auto requests = http->Requests();
    ASSERT_GT(requests.size(), before);
    // Asks whether the header is there at all, since a fresh start must not send a range, not even
    // one from zero.
    EXPECT_EQ(requests[before].headers.count("range"), 0u);
}

// Two limits apply: the task's expected size or, where that is -1, the bound in the settings. Each
// is tried against a length announced in advance and against an endless body without a length,
// where the received bytes have to be counted.
TEST_F(DownloadManagerTest, TransferStopsAtItsExpectedSizeOrTheSettingsBound) {
    auto setting = TransferSetting::Get();
    setting.maxDownloadBytes = 300000;
    TransferSetting::Set(setting);
    struct Row {
        const char* name;
        Fault fault;
        std::int64_t expectedSize;  // -1: none, the setting's bound holds
        const char* bound;
    };
    // In the second row the transfer stops at 100000 although the settings would allow 300000, so
    // the task's own size is the one that counts. In the last two rows the replaced bodies of
    // 200000 and 400000 bytes are past their limits of 100000 and 300000.
    const Row rows[] = {
        {"endless, no expected size",
         {.noContentLength = true, .endless = true},
         -1,
         "larger than the 300000 bytes allowed"},
        {"endless, expected size",
         {.noContentLength = true, .endless = true},
         100000,
         "larger than the 100000 bytes allowed"},
        {"announced past the expected size",
         {.corruptWith = std::string(200000, 'x')},
         100000,
         "larger than the 100000 bytes allowed"},
        {"announced past the setting's bound",
         {.corruptWith = std::string(400000, 'x')},
         -1,
         "larger than the 300000 bytes allowed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        http->ClearFaults();
        http->SetFault("a.txt", row.fault);
        WriteFile(Path("out/a.txt"), "previous");
        log->Clear();
        auto request = DownloadRequest::Create();
        auto task = request->AddTask("a", http->Url("a.txt"), Path("out/a.txt"), NetType::HTTP);
        // Set on the task directly and without an MD5, so a failure cannot come from a digest
        // check.
        task->ExpectedSize = row.expectedSize;
        ASSERT_TRUE(Download(request));
        ASSERT_TRUE(WebManager::Instance().WaitUntilIdle(std::chrono::seconds(10)));
        EXPECT_TRUE(request->Fail());
        EXPECT_TRUE(LogContains(row.bound));
        // 300000 is the larger of the two limits, so this holds for all four rows: bytes past the
        // limit are not counted as downloaded.
        EXPECT_LE(task->DownloadedSize(), 300000.0);
        EXPECT_EQ(ReadFile(Path("out/a.txt")), "previous");
        EXPECT_FALSE(fs::exists(Path("out/a.txt.part")));
    }
}

// FTP tells the length through SIZE, before the transfer starts. With 100000 reported against
// 50000 expected, the file is refused in advance, which is why the downloaded size stays at 0 and
// not at some value up to the limit.
TEST_F(DownloadManagerTest, FtpFileLargerThanItsExpectedSizeIsRefusedByItsSize) {
    TestFtpServer ftp(Path("www"), "player", "pw");
    // The credentials are held by the shared manager, so the anonymous ones are set again at the
    // end for the tests that follow.
    DownloadManager::Instance()->SetCredentials("player", "pw");
    WriteFile(Path("out/a.txt"), "previous");
    auto request = DownloadRequest::Create();
    auto task = request->AddTask("a", ftp.Url("a.txt"), Path("out/a.txt"), NetType::FTP);
    task->ExpectedSize = 50000;  // the server's SIZE says 100000
    ASSERT_TRUE(Download(request));
    ASSERT_TRUE(WebManager::Instance().WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_TRUE(request->Fail());
    EXPECT_TRUE(LogContains("larger than the 50000 bytes allowed"));
    EXPECT_EQ(task->DownloadedSize(), 0.0);
    EXPECT_EQ(ReadFile(Path("out/a.txt")), "previous");
    EXPECT_FALSE(fs::exists(Path("out/a.txt.part")));
    DownloadManager::Instance()->SetCredentials("Anonymous", "");
}

// REST sets the offset at which the next RETR begins. With it the 1000 bytes on disk are kept and
// the transfer goes on from there; if the server refuses it, the whole file has to be fetched in
// place of the partial. The MD5 must match either way.
TEST_F(DownloadManagerTest, FtpResumesWithRestAndStartsAfreshWithout) {
    TestFtpServer ftp(Path("www"), "player", "pw");
    DownloadManager::Instance()->SetCredentials("player", "pw");
    std::string good = ReadFile(Path("www/a.txt"));
    for (bool rest : {true, false}) {
        SCOPED_TRACE(rest ? "with REST" : "without REST");
        ftp.SetRestSupported(rest);
        fs::remove(Path("out/a.txt"));
        WriteFile(Path("out/a.txt.part"), good.substr(0, 1000));
        // The server counts over both rounds, so each round looks at the growth. One more RETR
        // means that a refused REST does not cost a second retrieval.
        int retrievals = ftp.CommandCount("RETR");
        auto request = DownloadRequest::Create();
        request->AddTask("a", ftp.Url("a.txt"), Path("out/a.txt"), NetType::FTP,
                         Vorn::Md5::OfText(good), static_cast<std::int64_t>(good.size()));
        ASSERT_TRUE(Download(request));
        ASSERT_TRUE(WebManager::Instance().WaitUntilIdle(std::chrono::seconds(10)));
        EXPECT_FALSE(request->Fail());
        EXPECT_TRUE(ReadFile(Path("out/a.txt")) == good);
        EXPECT_FALSE(fs::exists(Path("out/a.txt.part")));
        EXPECT_EQ(ftp.CommandCount("RETR"), retrievals + 1);
    }
    auto commands = ftp.Commands();
    // The offset in the command is the size of the partial file.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "REST 1000"), commands.end());
    DownloadManager::Instance()->SetCredentials("Anonymous", "");
}

// Tasks within one request run side by side, unlike requests, which queue. The delay of 100 ms a
// chunk keeps both in flight, and the wait for first bytes on each makes sure the stop hits
// transfers that have begun.
TEST_F(DownloadManagerTest, StopAllDownloadFailsEveryRunningTransfer) {
    http->SetFault("a.txt", {.chunkDelayMs = 100});
    http->SetFault("b.txt", {.chunkDelayMs = 100});
    auto request = DownloadRequest::Create();
    auto a = request->AddTask("a", http->Url("a.txt"), Path("out/a.txt"), NetType::HTTP);
    auto b = request->AddTask("b", http->Url("b.txt"), Path("out/b.txt"), NetType::HTTP);
    auto handle = Vorn::VornCore::Instance()->StartTask(
        DownloadManager::Instance()->DownloadRequestAsync(request));
    ASSERT_TRUE(FramesUntil([&] { return a->DownloadedSize() > 0 && b->DownloadedSize() > 0; }));
    WebManager::Instance().StopAllDownload();
    // Checked with no frame in between, so the stop must clear the count at once. The request
    // itself notices while frames run, hence the wait that follows.
    EXPECT_EQ(WebManager::Instance().ActiveCount(), 0u);
    ASSERT_TRUE(FramesUntil([&] { return handle.IsDone(); }));
    ASSERT_TRUE(WebManager::Instance().WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_TRUE(request->IsCancel());
    EXPECT_TRUE(a->IsError());
    EXPECT_TRUE(b->IsError());
    EXPECT_FALSE(fs::exists(Path("out/a.txt")));
    EXPECT_FALSE(fs::exists(Path("out/a.txt.part")));
}

// Sends the same two files with a right and then a wrong password. However the login ends, the
// password must not show up in the log, where download errors are written as well.
TEST_F(DownloadManagerTest, FtpDownloadLogsInWithoutShowingThePassword) {
    TestFtpServer ftp(Path("www"), "player", "s3cret-pass");
    auto manager = DownloadManager::Instance();
    struct Row {
        const char* name;
        std::string password;
        bool succeeds;
    };
    for (const Row& row :
         {Row{"right password", "s3cret-pass", true}, Row{"wrong password", "wrong-pass", false}}) {
        SCOPED_TRACE(row.name);
        // The first round leaves a.txt behind. Without this removal the second round would find
        // it, and the check that a refused login brings no file would fail.
        fs::remove(Path("out/a.txt"));
        manager->SetCredentials("player", row.password);
        auto request = DownloadRequest::Create();
        request->AddTask("a", ftp.Url("a.txt"), Path("out/a.txt"), NetType::FTP);
        request->AddTask("c", ftp.Url("c.txt"), Path("out/c.txt"), NetType::FTP);
        ASSERT_TRUE(Download(request));
        ASSERT_TRUE(WebManager::Instance().WaitUntilIdle(std::chrono::seconds(10)));
        EXPECT_EQ(request->Fail(), !row.succeeds);
        EXPECT_EQ(fs::exists(Path("out/a.txt")), row.succeeds);
        if (row.succeeds) {
            EXPECT_EQ(ReadFile(Path("out/a.txt")), ReadFile(Path("www/a.txt")));
        }
        EXPECT_FALSE(LogContains(row.password));
    }
    // The counts show that the files came through the FTP server and that their size was asked
    // for, which the size limits rely on.
    EXPECT_GT(ftp.CommandCount("SIZE"), 0);
    EXPECT_GT(ftp.CommandCount("RETR"), 0);
    manager->SetCredentials("Anonymous", "");
}

TEST_F(DownloadManagerTest, FtpLengthThatDisagreesWithTheBodyFailsTheTask) {
    TestFtpServer ftp(Path("www"), "player", "pw");
    DownloadManager::Instance()->SetCredentials("player", "pw");
    std::string good = ReadFile(Path("www/c.txt"));
    // libcurl reads no further than the announced size, so a longer body is
    // caught by the list's checks; a shorter one by the length alone.
    for (const std::string& body : {std::string("xyzmore"), std::string("x")}) {
        // The listed content is "cjq", 3 bytes. "xyzmore" is cut to "xyz", which has the right
        // size and the wrong MD5; "x" ends two bytes short of the announced length.
        SCOPED_TRACE(body);
        fs::remove(Path("out/c.txt"));
        ftp.SetFault("c.txt", {.corruptWith = body});
        auto request = DownloadRequest::Create();
        request->AddTask("c", ftp.Url("c.txt"), Path("out/c.txt"), NetType::FTP,
                         Vorn::Md5::OfText(good), 3);
        ASSERT_TRUE(Download(request));
        ASSERT_TRUE(WebManager::Instance().WaitUntilIdle(std::chrono::seconds(10)));
        EXPECT_TRUE(request->Fail());
        EXPECT_FALSE(fs::exists(Path("out/c.txt")));
    }
    DownloadManager::Instance()->SetCredentials("Anonymous", "");
}

}  // namespace
