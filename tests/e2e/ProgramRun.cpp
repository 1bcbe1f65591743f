/*
 * Starts the vorn program through the shell, drains its merged output and only then reaps it, and
 * prepares the folders the end-to-end tests work in. PackScripts goes through RunVorn as well, so
 * a package is made by the same program that later plays it. Both folder helpers delete what is
 * left under their name, so tests that run together need different names.
 */
#include "ProgramRun.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>

extern char** environ;

ProgramRun RunVorn(const std::string& arguments, const std::string& environment) {
    ProgramRun run;
    // The redirections apply from left to right: when the arguments end in `> file`, stderr
    // follows stdout into that file and the collected output stays empty.
    std::string command = environment + " exec '" + VORN_PROGRAM + "' " + arguments + " 2>&1";
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    int spawned =
        posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return run;
    }
    // Read to the end before the wait, because a child that has filled the pipe blocks until
    // someone reads. The end comes only once the write end is closed everywhere, hence the
    // parent's own close above.
    std::array<char, 4096> chunk;
    while (true) {
        ssize_t n = ::read(pipeFds[0], chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.output.append(chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    // The shell execs the program, so this child is the program itself.
    ::wait4(pid, &status, 0, &usage);
    // A program killed by a signal gives -1, the same as one that was never started.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakResidentKiB = usage.ru_maxrss;
    return run;
}

std::filesystem::path PackScripts(
    const char* name, const std::string& requireList,
    const std::vector<std::pair<std::string, std::string>>& resources) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / "vorn-e2e" / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "src" / "assets" / "Vorn" / "Lua" / "Framework");
    fs::create_directories(dir / "src" / "resources");
    std::ofstream(dir / "src" / "assets" / "Vorn" / "Lua" / "Framework" / "RequireList.lua")
        << requireList;
    std::ofstream(dir / "src" / "resources" / "VornAssetManagerSetting.json")
        << R"({"usebundleLoader": false})";
    for (const auto& [file, content] : resources)
        std::ofstream(dir / "src" / "resources" / file) << content;
    ProgramRun pack =
        RunVorn("pack '" + (dir / "src").string() + "' -o '" + (dir / "app.zip").string() + "'");
    // Not ASSERT_EQ, which needs a function returning void; after a failed pack the caller still
    // gets the folder.
    EXPECT_EQ(pack.exitCode, 0) << pack.output;
    return dir;
}

std::filesystem::path FreshFolder(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "vorn-e2e" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
