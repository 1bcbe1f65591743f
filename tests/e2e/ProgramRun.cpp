#include "ProgramRun.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

ProgramRun RunVorn(const std::string& arguments) {
    ProgramRun run;
    std::string command = std::string("'") + VORN_PROGRAM + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> chunk;
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) run.output.append(chunk.data(), n);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
