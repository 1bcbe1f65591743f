// The vorn program's md5list and update subcommands against a loopback server.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "UpdateTestSupport.h"
#include "base/Md5.h"
#include "update/MD5Manager.h"

using namespace UpdateTest;
namespace fs = std::filesystem;

namespace {

// A running vorn process whose output goes to a file.
class Program {
public:
    // The argv pointers point into the strings of _arguments, so the vector must not change
    // between building argv and the exec. A child whose exec fails exits with 127, which Wait
    // reports like any other code.
    Program(const std::vector<std::string>& arguments, const std::string& outputPath)
        : _arguments(arguments), _output(outputPath) {
        // Everything the child needs is made before the fork: the test's server
        // threads may hold the allocator's lock at that moment.
        std::vector<char*> argv;
        static char program[] = VORN_PROGRAM;
        argv.push_back(program);
        for (auto& argument : _arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // O_TRUNC gives each run a clean file under a reused name. O_CLOEXEC closes this
        // descriptor at the exec, while the copies made as stdout and stderr stay open.
        int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        _pid = ::fork();
        // Between fork and exec the child makes only plain system calls, with no allocation and no
        // locks.
        if (_pid == 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execv(program, argv.data());
            ::_exit(127);
        }
        ::close(fd);
    }
    // Covers a test that leaves early through a failed ASSERT and a Wait that timed out: the child
    // is killed and reaped, so it does not outlive the test.
    ~Program() {
        if (_pid > 0 && !_reaped) {
            ::kill(_pid, SIGKILL);
            Wait();
        }
    }
    // The exit code, or -1 when it did not end within the deadline.
    int Wait(std::chrono::seconds deadline = std::chrono::seconds(30)) {
        auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            rusage usage{};
            // WNOHANG makes wait4 return 0 while the child still runs, so the loop can keep to its
            // deadline. wait4 is used because it also delivers the child's own resource usage.
            if (::wait4(_pid, &status, WNOHANG, &usage) == _pid) {
                _reaped = true;
                _peakKilobytes = usage.ru_maxrss;
                // Death by signal is mapped as shells do it: SIGKILL, signal 9, becomes 137. That
                // keeps it apart from the -1 of a timeout.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
    // Sends the signal without reaping; a Wait must follow to get the exit code.
    void Kill() { ::kill(_pid, SIGKILL); }
    // The child's peak resident size, known once it has been waited for.
    long PeakKilobytes() const { return _peakKilobytes; }
    std::string Output() const { return ReadFile(_output); }

private:
    std::vector<std::string> _arguments;
    pid_t _pid = -1;
    // Once the child is reaped its pid may belong to another process, so the destructor must not
    // signal it again.
    bool _reaped = false;
    long _peakKilobytes = 0;
    std::string _output;
};

class UpdateCommandTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        WriteFile(Path("remote/small.txt"), "small");
        // 2 MiB, large enough to be cut off midway. The pattern repeats every 251 bytes (0, 131,
        // 11, ...), which does not divide a 16 KiB chunk, so a chunk written at the wrong place
        // changes the content.
        std::string big(2 << 20, '\0');
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 131 % 251);
        WriteFile(Path("remote/dir/big.bin"), big);
        http = std::make_unique<TestHttpServer>(Path("remote"));
    }
    void TearDown() override {
        // Joins the server's threads before the base class tears down.
        http->Stop();
        TransferTest::TearDown();
    }
    // Runs the program to its end and overwrites `output` and `peakKilobytes`, so a test must copy
    // a value it wants to compare across runs. A run that times out returns -1 and is killed when
    // `program` goes out of scope.
    int Vorn(const std::vector<std::string>& arguments) {
        Program program(arguments, Path("output.txt"));
        int code = program.Wait();
        output = program.Output();
        peakKilobytes = program.PeakKilobytes();
        return code;
    }
    std::string Outer(const std::string& name) const { return Path("data/OuterPackage/" + name); }

    std::unique_ptr<TestHttpServer> http;
    std::string output;
    long peakKilobytes = 0;
};

TEST_F(UpdateCommandTest, Md5ListWritesTheListTheRunnerReads) {
    ASSERT_EQ(Vorn({"md5list", Path("remote"), "-o", Path("remote/MD5Version.xml")}), 0) << output;
    auto list = MD5Manager::DecodeMD5Version(Path("remote/MD5Version.xml"));
    // An ASSERT, because the lines below dereference what Find returns.
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Find("small.txt")->MD5, Vorn::Md5::OfText("small"));
    EXPECT_EQ(list.Find("small.txt")->Size, 5);
    EXPECT_EQ(list.Find("dir/big.bin")->Size, 2 << 20);
    // Running it again over a folder holding the list leaves the list out.
    ASSERT_EQ(Vorn({"md5list", Path("remote"), "-o", Path("remote/MD5Version.xml")}), 0) << output;
    EXPECT_EQ(MD5Manager::DecodeMD5Version(Path("remote/MD5Version.xml")).Count(), 2u);
    // A folder that does not exist gives exit code 2, while the failed updates in the tests below
    // give 1.
    EXPECT_EQ(Vorn({"md5list", Path("nowhere")}), 2);
}

TEST_F(UpdateCommandTest, UpdateFetchesVerifiesAndPrintsProgressLines) {
    ASSERT_EQ(Vorn({"md5list", Path("remote"), "-o", Path("remote/MD5Version.xml")}), 0) << output;
    ASSERT_EQ(Vorn({"update", http->Url(), "--data-dir", Path("data")}), 0) << output;
    EXPECT_EQ(ReadFile(Outer("dir/big.bin")), ReadFile(Path("remote/dir/big.bin")));
    EXPECT_EQ(ReadFile(Outer("MD5Version.xml")), ReadFile(Path("remote/MD5Version.xml")));
    EXPECT_NE(output.find("progress: 2/2 files"), std::string::npos) << output;
    EXPECT_NE(output.find("every listed file verified"), std::string::npos) << output;
    // Nothing changed: a second run fetches nothing.
    std::size_t before = http->Requests().size();
    ASSERT_EQ(Vorn({"update", http->Url(), "--data-dir", Path("data")}), 0) << output;
    EXPECT_EQ(http->Requests().size(), before + 1);  // the list alone
}

TEST_F(UpdateCommandTest, UpdateFailsOnABadListOrAFailedFile) {
    MD5FileDictionary bad;
    // The hash has a valid shape, so the path is what the run must object to.
    bad.Add({"../x", std::string(32, '0'), 1});
    WriteFile(Path("remote/MD5Version.xml"), MD5Manager::EncodeMD5Version(bad));
    EXPECT_EQ(Vorn({"update", http->Url(), "--data-dir", Path("data")}), 1) << output;
    EXPECT_NE(output.find("climbs above"), std::string::npos) << output;
    // One request means the list was fetched and rejected before any file was asked for.
    EXPECT_EQ(http->Requests().size(), 1u);

    ASSERT_EQ(Vorn({"md5list", Path("remote"), "-o", Path("remote/MD5Version.xml")}), 0) << output;
    // The wrong bytes have the listed size of 2 MiB, so a size check alone would accept them; the
    // hash has to catch it.
    http->SetFault("dir/big.bin", {.corruptWith = std::string(2 << 20, 'x')});
    EXPECT_EQ(Vorn({"update", http->Url(), "--data-dir", Path("data")}), 1) << output;
    EXPECT_FALSE(fs::exists(Outer("dir/big.bin")));
    // The list must not be installed when a file it names has failed.
    EXPECT_FALSE(fs::exists(Outer("MD5Version.xml")));
}

// Bodies without an end (the list, or a file past the size its list gives) end
// the run at their bound: the program's memory stays small, nothing large is
// left on disk, and the old list is kept.
TEST_F(UpdateCommandTest, EndlessBodiesFailTheRunWithinBoundedMemory) {
    struct Case {
        const char* name;
        const char* path;
        const char* errorText;
    };
    // The peak of a plain run is the program's own size (large under the
    // sanitizers); an endless body may add its bounds and buffers, no more.
    ASSERT_EQ(Vorn({"md5list", Path("remote"), "-o", Path("remote/MD5Version.xml")}), 0) << output;
    ASSERT_EQ(Vorn({"update", http->Url(), "--data-dir", Path("data")}), 0) << output;
    // Copied now, because the next call of Vorn overwrites the member.
    const long baselineKilobytes = peakKilobytes;
    std::cout << "[ peak     ] plain run: " << baselineKilobytes << " KiB\n";
    for (const Case& row : {Case{"endless list", "MD5Version.xml", "version file fail"},
                            Case{"endless file", "dir/big.bin", "download remote :"}}) {
        SCOPED_TRACE(row.name);
        // The plain run has installed every file, and an update over them would fetch only the
        // list. Starting empty makes the endless file be requested.
        fs::remove_all(Path("data"));
        ASSERT_EQ(Vorn({"md5list", Path("remote"), "-o", Path("remote/MD5Version.xml")}), 0)
            << output;
        // Drops the previous row's fault; an endless list left in place would fail the second row
        // before it reached its file.
        http->ClearFaults();
        // Without a Content-Length the head gives nothing away, so the program has to stop on the
        // bytes it counts.
        http->SetFault(row.path, {.noContentLength = true, .endless = true});
        EXPECT_EQ(Vorn({"update", http->Url(), "--data-dir", Path("data")}), 1) << output;
        EXPECT_NE(output.find(row.errorText), std::string::npos) << output;
        // Both figures are in KiB, so the allowance is 64 MiB above the plain run.
        EXPECT_LT(peakKilobytes, baselineKilobytes + 64 * 1024);
        std::cout << "[ peak     ] " << row.name << ": " << peakKilobytes << " KiB\n";
        EXPECT_FALSE(fs::exists(Outer("MD5Version.xml")));
        std::error_code ignored;
        // The error code keeps a missing data folder from throwing; the loop then has nothing to
        // visit.
        for (const auto& entry : fs::recursive_directory_iterator(Path("data"), ignored)) {
            if (entry.is_regular_file()) {
                // 4 MiB is twice the size of the largest real file, which leaves room for a
                // partial file but not for an unbounded one.
                EXPECT_LE(entry.file_size(), 4u << 20) << entry.path();
            }
        }
    }
}

TEST_F(UpdateCommandTest, PlantedTemporaryLinkIsNotWrittenThrough) {
    ASSERT_EQ(Vorn({"md5list", Path("remote"), "-o", Path("remote/MD5Version.xml")}), 0) << output;
    WriteFile(Path("outside.txt"), "outside");
    fs::create_directories(Path("data/OuterPackage"));
    // The link sits at the temporary name the download uses. Writing through it would change
    // outside.txt, and renaming it into place would leave a link as small.txt; the checks below
    // rule out both.
    fs::create_symlink(Path("outside.txt"), Outer("small.txt.part"));
    ASSERT_EQ(Vorn({"update", http->Url(), "--data-dir", Path("data")}), 0) << output;
    EXPECT_EQ(ReadFile(Path("outside.txt")), "outside");
    EXPECT_FALSE(fs::is_symlink(Outer("small.txt")));
    EXPECT_EQ(ReadFile(Outer("small.txt")), "small");
    EXPECT_NE(output.find("every listed file verified"), std::string::npos) << output;
}

TEST_F(UpdateCommandTest, KilledUpdateResumesOnTheNextRun) {
    ASSERT_EQ(Vorn({"md5list", Path("remote"), "-o", Path("remote/MD5Version.xml")}), 0) << output;
    // 2 MiB in 16 KiB chunks is 128 chunks, so the download takes at least 1.28 seconds and can be
    // caught halfway.
    http->SetFault("dir/big.bin", {.chunkDelayMs = 10});
    {
        Program first({"update", http->Url(), "--data-dir", Path("data")}, Path("first.txt"));
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::error_code error;
        // While the file is missing, file_size returns the largest value and sets the error, so
        // the size test alone would end the wait too early.
        while (fs::file_size(Outer("dir/big.bin.part"), error) < 300000 || error) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << ReadFile(Path("first.txt"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        first.Kill();
        // Nonzero also shows that the program had not finished before the kill.
        EXPECT_NE(first.Wait(), 0);
    }
    EXPECT_FALSE(fs::exists(Outer("MD5Version.xml")));
    // Measured after the process is reaped, since the file may have grown between the last poll
    // and the kill.
    auto partial = fs::file_size(Outer("dir/big.bin.part"));
    http->ClearFaults();
    std::size_t before = http->Requests().size();
    ASSERT_EQ(Vorn({"update", http->Url(), "--data-dir", Path("data")}), 0) << output;
    EXPECT_EQ(ReadFile(Outer("dir/big.bin")), ReadFile(Path("remote/dir/big.bin")));
    bool resumed = false;
    auto requests = http->Requests();
    // Starts at the count taken before the second run, so the first run's request for the same
    // file is left out.
    for (std::size_t i = before; i < requests.size(); ++i) {
        // The range must begin exactly where the partial file ends: 311296 bytes on disk ask for
        // "bytes=311296-". A request without the header yields an empty string and fails the
        // comparison.
        if (requests[i].path == "/dir/big.bin")
            resumed = requests[i].headers["range"] == "bytes=" + std::to_string(partial) + "-";
    }
    EXPECT_TRUE(resumed);
}

}  // namespace
