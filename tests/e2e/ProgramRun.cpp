#include "ProgramRun.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

ProgramRun RunVorn(const std::string& arguments) {
    ProgramRun run;
    // exec: the shell becomes the program, so the child's usage is the program's.
    std::string command = std::string("exec '") + VORN_PROGRAM + "' " + arguments + " 2>&1";
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return run;
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        return run;
    }
    std::array<char, 4096> chunk;
    while (true) {
        ssize_t n = ::read(pipeEnds[0], chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.output.append(chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) == child) {
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakResidentKiB = usage.ru_maxrss;
    }
    return run;
}
