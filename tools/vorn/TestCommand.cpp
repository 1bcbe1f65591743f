/*
 * Runs a game folder's Lua tests, each case in a child process started from this same executable.
 * Test packs the game once, then calls RunCase with rising case numbers for each test file.
 * RunCase starts the child through RunChild and reads the JSON results the child leaves in a
 * scratch folder; the first run of a file also tells how many cases the file has. The collected
 * results are printed, optionally written as JUnit XML, and decide the exit code.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Command.h"
#include "GameFolder.h"
#include "ScratchFolder.h"
#include "base/Exceptions.h"

// The child gets this process's environment through this pointer.
extern char** environ;

namespace Vorn::Tools {

namespace {

namespace fs = std::filesystem;

struct TestOptions {
    std::string folder;
    std::string junit;
    bool updatePictures = false;
    bool verbose = false;
};

// The outcome of one case, or of a whole run that left no usable results, in which case file and
// name are both the test file's path. The message is shown just for failures.
struct CaseResult {
    std::string file;
    std::string name;
    bool ok = false;
    std::string message;
};

// A file that cannot be opened reads as empty text. RunCase relies on this: a missing results file
// becomes a JSON parse error, which it handles.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs this program again with `arguments`, stdout and stderr into `output`;
// the child's exit code, or -1 when it could not run or did not end normally.
int RunChild(const std::vector<std::string>& arguments, const fs::path& output) {
    // This link names the running executable on Linux, so the child is the same program whatever
    // the PATH or the current folder. read_symlink throws when it cannot be read.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<char*> argv;
    argv.push_back(self.data());
    // argv holds plain pointers into these strings, so copies must not change or go away until
    // posix_spawn has returned. The copy is needed because argv takes non-const char pointers.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    // posix_spawn finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions are carried out in the child in the order they are added: descriptor 1 is opened
    // on the file first, then 2 is made a duplicate of it. Swapped, stderr would still go to the
    // parent's stdout. Sharing one open file also keeps both streams at one write position.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly, and there is no child to wait for in that
    // case.
    if (spawned != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit code, so WIFEXITED is tested before WEXITSTATUS is
    // used.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The last lines of a child's output, for a run that left no results.
std::string Tail(const std::string& text, std::size_t count) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string tail;
    // The comparison keeps the unsigned subtraction from wrapping when there are fewer lines than
    // asked for. With 8 lines and a count of 5 the loop starts at index 3; with 2 lines it starts
    // at 0.
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
        tail += (tail.empty() ? "" : " | ") + lines[i];
    }
    return tail;
}

// Works character by character on the input, so the entities it adds are not escaped again: "a<b &
// c" becomes "a&lt;b &amp; c". Single quotes stay as they are, which is enough because WriteJunit
// puts its attributes in double quotes.
std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void WriteJunit(const fs::path& path, const std::string& suite,
                const std::vector<CaseResult>& results) {
    // The failures are counted ahead of the writing because the total belongs in the opening
    // testsuite tag.
    std::size_t failures = 0;
    for (const auto& result : results)
        failures += result.ok ? 0 : 1;
    std::ofstream xml(path, std::ios::trunc);
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<testsuites><testsuite name=\"" << XmlEscape(suite) << "\" tests=\"" << results.size()
        << "\" failures=\"" << failures << "\">\n";
    for (const auto& result : results) {
        xml << "  <testcase classname=\"" << XmlEscape(result.file) << "\" name=\""
            << XmlEscape(result.name) << "\"";
        if (result.ok) {
            xml << "/>\n";
        } else {
            xml << "><failure message=\"" << XmlEscape(result.message) << "\"/></testcase>\n";
        }
    }
    xml << "</testsuite></testsuites>\n";
    // A stream that could not be opened stays in its failed state, so this one test at the end
    // also covers the opening.
    if (!xml)
        throw IOException("Cannot write " + path.string() + ".");
}

// One case of a test file against a fresh boot of the packed game, in a child
// process of its own under the virtual clock. `count` becomes the file's
// number of cases, or -1 when the run left no results.
std::vector<CaseResult> RunCase(const GameFolder& game, const fs::path& package,
                                const fs::path& file, int number, const TestOptions& options,
                                int& count) {
    // The path relative to the game folder names the file in the child's arguments, the printed
    // lines and the JUnit classname.
    std::string relative = fs::relative(file, game.Root()).generic_string();
    // The child's results, output and data folder all lie under this case's scratch folder, so one
    // case does not start from the data of another.
    ScratchFolder scratch("vorn-test");
    fs::path results = scratch.Path() / "results.json";
    fs::path output = scratch.Path() / "output.txt";
    std::vector<std::string> arguments = {"run",
                                          "--package",
                                          package.string(),
                                          "--virtual-clock",
                                          "--quiet",
                                          "--data-dir",
                                          (scratch.Path() / "data").string(),
                                          "--test-script",
                                          file.string(),
                                          "--test-name",
                                          relative,
                                          "--test-case",
                                          std::to_string(number),
                                          "--test-results",
                                          results.string(),
                                          "--test-pictures",
                                          game.PicturesFolder().string()};
    if (options.updatePictures)
        arguments.push_back("--test-update-pictures");
    if (!game.ServerScript().empty()) {
        arguments.push_back("--server-script");
        arguments.push_back(game.ServerScript().string());
    }
    // The loop variable hides the parameter of the same name; the test script's path has already
    // been put into the arguments above.
    for (const std::string& file : game.ProtocolFiles()) {
        arguments.push_back("--server-idl");
        arguments.push_back(file);
    }
    int exitCode = RunChild(arguments, output);
    std::string printed = ReadText(output);
    if (options.verbose)
        std::cout << printed;

    std::vector<CaseResult> cases;
    // The count stays at -1 when the results are missing or are not JSON, and that value marks the
    // run as failed below.
    count = -1;
    try {
        nlohmann::json json = nlohmann::json::parse(ReadText(results));
        count = json.at("count").get<int>();
        for (const auto& entry : json.at("cases")) {
            // An entry without "ok" counts as a failure, and one without a name or message gets
            // empty text.
            cases.push_back({relative, entry.value("name", std::string()), entry.value("ok", false),
                             entry.value("message", std::string())});
        }
    } catch (const std::exception&) {
        cases.clear();
    }
    // The exit code is used just for this message; otherwise the verdict comes from the results
    // file. A child ended by a signal shows here as "exit -1".
    if (count < 0) {
        cases.push_back(
            {relative, relative, false,
             "the run failed (exit " + std::to_string(exitCode) + "): " + Tail(printed, 5)});
    } else if (count == 0 && cases.empty()) {
        // A file without cases is reported as a failure, so an empty test file cannot pass
        // unnoticed.
        cases.push_back({relative, relative, false, "the file defines no Test.case"});
    }
    return cases;
}

int Test(const TestOptions& options) {
    GameFolder game = GameFolder::Open(options.folder);
    auto files = game.TestFiles();
    // A folder without tests fails the command, as there is nothing that could have passed.
    if (files.empty()) {
        std::cerr << "vorn test: no tests in " << (game.Root() / "tests").string()
                  << " (files named *_test.lua)\n";
        return Failure;
    }
    // The package is built once and used by every run, so this folder has to live until the last
    // child has ended.
    ScratchFolder packed("vorn-test-package");
    fs::path package = packed.Path() / (game.Name() + ".zip");
    game.Pack(package);

    std::vector<CaseResult> all;
    for (const fs::path& file : files) {
        int count = 1;
        // count is changed by RunCase while the loop runs. It starts at 1 so that the first case
        // is tried; if that run reports 3, cases 2 and 3 follow. A count of 0 or -1 ends the loop
        // for this file after the result has been recorded.
        for (int number = 1; number <= count; ++number) {
            for (CaseResult& result : RunCase(game, package, file, number, options, count)) {
                std::cout << (result.ok ? "ok     " : "FAILED ") << result.file << ": "
                          << result.name << "\n";
                if (!result.ok)
                    std::cout << "       " << result.message << "\n";
                all.push_back(std::move(result));
            }
        }
    }
    std::size_t failed = 0;
    for (const auto& result : all)
        failed += result.ok ? 0 : 1;
    std::cout << all.size() << " tests in " << files.size() << " files, " << failed << " failed\n";
    // The XML is written when cases failed as well, and before the exit code is returned; if the
    // writing throws, the command ends as Failure.
    if (!options.junit.empty())
        WriteJunit(options.junit, game.Name(), all);
    return failed == 0 ? Success : Failure;
}

}  // namespace

// `vorn test DIR`: the game's Lua tests, tests/*_test.lua, each case against a
// fresh boot of the game headless under the virtual clock.
void SetupTestCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<TestOptions>();
    CLI::App* test =
        app.add_subcommand("test", "Run a game folder's Lua tests (tests/*_test.lua) headless");
    test->add_option("DIR", options->folder, "The game folder (with game.json)")->required();
    test->add_option("--junit", options->junit, "Also write the results as JUnit XML to FILE");
    test->add_flag("--update-pictures", options->updatePictures,
                   "Store what the screenshots draw now as the expected pictures");
    test->add_flag("--verbose", options->verbose, "Print each run's own output");
    // The callback owns a share of the options, which keeps them alive after this function
    // returns. Errors are caught here so that they become an exit code instead of leaving through
    // the parser.
    test->callback([options, &exitCode] {
        try {
            exitCode = Test(*options);
        } catch (const std::exception& error) {
            std::cerr << "vorn test: " << error.what() << "\n";
            exitCode = Failure;
        }
    });
}

}  // namespace Vorn::Tools
