// `vorn devserver` run as a user runs it: a child process on a free port, its
// printed port, clients over TCP, and a clean stop on SIGINT or SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestClient.h"
#include "devserver/PasswordHash.h"

// Handed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace {

namespace Msg = GameNetwork::Message;
using namespace std::chrono_literals;

// The vorn program as a child process: stdout through a pipe (read for the
// port line), stderr to a file.
class Program {
public:
    // Starts the program at once. `arguments` leaves out the program name, which is put in front
    // as argv[0].
    Program(const std::vector<std::string>& arguments, const std::filesystem::path& stderrPath)
        : _stderrPath(stderrPath) {
        int out[2];
        // Close-on-exec keeps both original pipe ends out of the child. The copy that adddup2
        // makes as descriptor 1 does not carry the flag, so the child's stdout stays open.
        if (::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // O_TRUNC empties the file for each run, so programs started one after another with the
        // same path never show each other's messages.
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> all{VORN_PROGRAM};
        all.insert(all.end(), arguments.begin(), arguments.end());
        // The pointers refer into the strings of `all`, which must therefore stay unchanged and
        // alive until the spawn returns. The list ends with a null pointer, as exec requires.
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns the error number itself. The parent's write end is closed right
        // after, since while it stayed open a read would never see the end of the stream when the
        // child exits.
        int error = ::posix_spawn(&_pid, VORN_PROGRAM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        _stdout = out[0];
        if (error != 0)
            throw std::runtime_error("posix_spawn failed");
    }

    // Kills and reaps a child that is still running, as when a failed assertion leaves the test
    // early. After a successful Wait, _pid is -1 and only the pipe is left to close.
    ~Program() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_stdout >= 0)
            ::close(_stdout);
    }

    // The next line of stdout, or "" when none comes within `wait`.
    std::string ReadLine(std::chrono::milliseconds wait = 20s) {
        // The deadline is fixed once, so output that trickles in without a newline cannot extend
        // the wait.
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (true) {
            // One read may bring several lines, or part of one. With "a\nb" buffered, "a" is
            // returned and "b" stays for the next call.
            auto newline = _buffer.find('\n');
            if (newline != std::string::npos) {
                std::string line = _buffer.substr(0, newline);
                _buffer.erase(0, newline + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return "";
            pollfd entry{_stdout, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the top, where the deadline decides
            // whether to go on.
            if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[1024];
            ssize_t n = ::read(_stdout, chunk, sizeof chunk);
            // At the end of the stream an unfinished last line is not returned; it stays in the
            // buffer.
            if (n <= 0)
                return "";
            _buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    // Waits for the exit; the exit code, or -1 when it does not end in time.
    int Wait(std::chrono::milliseconds wait = 20s) {
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // WNOHANG makes waitpid return 0 while the child still runs, so the loop can check its
            // deadline every 10 ms.
            pid_t done = ::waitpid(_pid, &status, WNOHANG);
            if (done == _pid) {
                // The child is reaped and its id may be reused, so the destructor must not signal
                // it.
                _pid = -1;
                // Death by a signal is reported as a shell does: SIGKILL, number 9, gives 137. It
                // therefore cannot pass for a clean exit of 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

    // Call this before Wait has collected the exit, because _pid no longer names the child
    // afterwards.
    void Signal(int signal) { ::kill(_pid, signal); }

    // Reads the file afresh on each call. The text is sure to be complete only after Wait has seen
    // the child exit.
    std::string Stderr() const {
        std::ifstream file(_stderrPath);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    pid_t _pid = -1;
    int _stdout = -1;
    std::string _buffer;
    std::filesystem::path _stderrPath;
};

uint16_t PortOf(const std::string& line) {
    const std::string prefix = "listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0)
        return 0;
    return static_cast<uint16_t>(std::stoi(line.substr(prefix.size())));
}

class DevServerProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes running at the same time out of
        // each other's folders.
        _folder = std::filesystem::temp_directory_path() /
                  ("vorn-devserver-program-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(_folder);
    }
    void TearDown() override { std::filesystem::remove_all(_folder); }

    // The temporary stream is destroyed at the end of its statement, so the file is flushed and
    // closed before a program is given its path.
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = (_folder / name).string();
        std::ofstream(path) << text;
        return path;
    }

    std::filesystem::path _folder;
};

TEST_F(DevServerProgram, ServesTheSampleAccountsAndStopsOnEitherSignal) {
    // Each signal gets a fresh server, because the first one has exited by the time the second
    // signal is tried.
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        // Port 0 lets the system pick a free port, so the printed line is how the test learns
        // where to connect. Without --accounts, the "demo" login below must come from the sample
        // accounts.
        Program server({"devserver", "--port", "0"}, _folder / "stderr.txt");
        uint16_t port = PortOf(server.ReadLine());
        ASSERT_NE(port, 0) << server.Stderr();

        TestClient client(port);
        client.Send(PasswordLogin("demo", "town-demo"));
        auto login = client.Expect<Msg::SCLoginMsg>();
        EXPECT_FALSE(login->FailSystemInfo());
        EXPECT_EQ(login->PassportId().size(), 32u);
        client.Expect<Msg::SCNoticeCreateNewCharMsg>();
        client.Send(Msg::CSPingMsg());
        client.Expect<Msg::SCPingMsg>();

        // The client is still connected here, so the stop has one connection to close. That is
        // what the "closing 1 clients" line and WaitClosed check.
        server.Signal(signal);
        EXPECT_EQ(server.Wait(), 0) << server.Stderr();
        EXPECT_TRUE(client.WaitClosed());
        std::string log = server.Stderr();
        EXPECT_NE(log.find("devserver: client #1: logged in as 'demo'"), std::string::npos) << log;
        EXPECT_NE(log.find("devserver: stopping: closing 1 clients"), std::string::npos) << log;
        EXPECT_NE(log.find("devserver: stopped"), std::string::npos) << log;
        // The password must not show up in the log, even though the login itself is logged.
        EXPECT_EQ(log.find("town-demo"), std::string::npos) << log;
    }
}

// With --seed the passports are the same every run for the same seed, and
// another seed gives others; without it they differ from run to run.
TEST_F(DevServerProgram, ASeedMakesThePassportsRepeat) {
    // Runs one whole server life per call and returns the passports of two quick logins in login
    // order.
    auto passports = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments{"devserver", "--port", "0", "--quiet"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        Program server(arguments, _folder / "stderr.txt");
        uint16_t port = PortOf(server.ReadLine());
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
        // return a vector.
        EXPECT_NE(port, 0) << server.Stderr();
        std::vector<std::string> ids;
        // The first login is answered before the second client connects, so the order in which
        // passports are drawn is the same in each run.
        for (const char* device : {"first", "second"}) {
            TestClient client(port);
            client.Send(QuickLogin(device));
            ids.push_back(client.Expect<Msg::SCLoginMsg>()->PassportId());
        }
        server.Signal(SIGTERM);
        EXPECT_EQ(server.Wait(), 0) << server.Stderr();
        return ids;
    };
    std::vector<std::string> seven = passports({"--seed", "7"});
    ASSERT_EQ(seven.size(), 2u);
    EXPECT_EQ(seven[0].size(), 32u);
    EXPECT_NE(seven[0], seven[1]);
    // Comparing whole vectors checks the order too: the first device must get the same passport
    // again, and so must the second.
    EXPECT_EQ(passports({"--seed", "7"}), seven);
    EXPECT_NE(passports({"--seed", "8"}), seven);
    EXPECT_NE(passports({}), passports({}));
}

TEST_F(DevServerProgram, FailuresAreOneLineAndExitOne) {
    // Stays running through all the cases, so that its port is really taken when the "port in use"
    // case tries it.
    Program holder({"devserver", "--port", "0", "--quiet"}, _folder / "holder.txt");
    uint16_t port = PortOf(holder.ReadLine());
    ASSERT_NE(port, 0) << holder.Stderr();

    std::string clear =
        Write("clear.json", R"({"accounts":[{"username":"a","password":"hunter2"}]})");
    // `error` needs to be only a part of stderr. In these cases the exit code is 1 when the server
    // cannot start with what it was given, and 2 when an option's value is out of range.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        std::string error;
    } cases[] = {
        {"port in use",
         {"devserver", "--port", std::to_string(port)},
         1,
         "vorn devserver: cannot listen on 127.0.0.1:" + std::to_string(port) +
             ": Address already in use"},
        {"password in the clear",
         {"devserver", "--port", "0", "--accounts", clear},
         1,
         "vorn devserver: " + clear + ": account 1: passwords are never stored in the clear"},
        {"missing accounts file",
         {"devserver", "--port", "0", "--accounts", (_folder / "none.json").string()},
         1,
         "vorn devserver: cannot read the accounts file"},
        {"port out of range", {"devserver", "--port", "70000"}, 2, "vorn devserver: --port"},
    };
    for (const auto& c : cases) {
        Program run(c.arguments, _folder / "stderr.txt");
        // A program that wrongly started serving would not exit: Wait would give -1 after its 20
        // seconds, and the destructor would then kill it.
        EXPECT_EQ(run.Wait(), c.exitCode) << c.name;
        std::string error = run.Stderr();
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        // Exactly one newline means one complete line, with no usage text or second message after
        // it.
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << c.name << ": " << error;
    }
    holder.Signal(SIGTERM);
    EXPECT_EQ(holder.Wait(), 0);
}

TEST_F(DevServerProgram, HashPasswordWritesAnEntryTheServerAccepts) {
    // The newline ends the line as typed input would. It must not become part of the password,
    // since the login below sends "let me in" without it.
    std::string input = Write("password.txt", "let me in\n");
    // popen passes the command to a shell, so the paths are quoted and the password file is
    // redirected to stdin.
    std::string command = std::string("'") + VORN_PROGRAM +
                          "' devserver hash-password --iterations 20 < '" + input + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::array<char, 512> buffer{};
    std::string output;
    // fread returns 0 at the end of the output, which ends the loop.
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_FALSE(output.empty());
    std::string hash = output.substr(0, output.find('\n'));
    // The iteration count given on the command line is the second field of the hash, here 20.
    EXPECT_EQ(hash.rfind("pbkdf2-sha256$20$", 0), 0u) << hash;

    // The hash is pasted between the quotes of a JSON string without escaping, then the entry,
    // list and object are closed.
    std::string accounts = Write(
        "accounts.json", R"({"accounts":[{"username":"me","passwordHash":")" + hash + "\"}]}");
    Program server({"devserver", "--port", "0", "--accounts", accounts}, _folder / "stderr.txt");
    uint16_t port = PortOf(server.ReadLine());
    ASSERT_NE(port, 0) << server.Stderr();
    TestClient client(port);
    client.Send(PasswordLogin("me", "let me in"));
    EXPECT_FALSE(client.Expect<Msg::SCLoginMsg>()->FailSystemInfo());
    server.Signal(SIGINT);
    EXPECT_EQ(server.Wait(), 0);
}

// The generated Lua records over LuaSocket, the way the sample's scripts talk
// to the server: login, character creation, the town, a building, a ping.
TEST_F(DevServerProgram, LuaClientPlaysTheSampleExchange) {
    Program server({"devserver", "--port", "0"}, _folder / "stderr.txt");
    uint16_t port = PortOf(server.ReadLine());
    ASSERT_NE(port, 0) << server.Stderr();
    // The script gets the folder of generated Lua records and the port as its arguments. With 2>&1
    // its error messages land in `output` too, so a failed check below can show them.
    std::string command = std::string("'") + VORN_LUAJIT +
                          "' '" VORN_SOURCE_DIR "/tests/devserver/lua/client.lua' '" +
                          VORN_PROTOCOL_LUA_DIR + "' " + std::to_string(port) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::array<char, 4096> buffer{};
    std::string output;
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    // The exit status alone is not enough: the script must also have printed its final line.
    EXPECT_NE(output.find("lua client: done"), std::string::npos) << output;
    server.Signal(SIGINT);
    EXPECT_EQ(server.Wait(), 0) << server.Stderr();
}

}  // namespace
