/*
 * Updates an outer package from a remote root and then checks the files on disk against the local
 * list. Update prepares the transfer settings and the MD5FileHotfix instance, starts the run, and
 * then steps an Engine::Player in a loop until RunResult hears that the run has ended or the time
 * limit passes. ProgressBar reads the runner's state on each turn. After the loop the downloads
 * are stopped, and VerifyInPlace has the last word on success.
 */
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "Command.h"
#include "base/Md5.h"
#include "core/VornCore.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/WebException.h"
#include "filesystem/OuterPackage.h"
#include "update/DownloadManager.h"
#include "update/MD5FileHotfix.h"
#include "update/MD5Manager.h"
#include "update/TransferSetting.h"
#include "update/WebManager.h"

namespace Vorn::Tools {

namespace fs = std::filesystem;
using Framework::MD5FileHotfix;

namespace {

// Command-line values; an empty user leaves the configured FTP name in place, and a timeout of 0
// means no limit.
struct UpdateOptions {
    std::string url;
    std::string dataDir;
    std::string relativePath;
    std::string user;
    double timeoutSeconds = 0;
};

// Remembers how the run ended.
class RunResult : public Framework::IHotfixCallback {
public:
    // Progress is read from the runner by ProgressBar, so these two notifications need no work
    // here.
    void OnPrepare() override {}
    void OnProcess(float) override {}
    void OnError(std::exception_ptr e) override {
        ended = true;
        error = Engine::Debug::Describe(e);
    }
    void OnComplate() override {
        ended = true;
        completed = true;
    }
    void OnCancel() override {
        ended = true;
        error = "the update was cancelled";
    }
    // ended stops the waiting loop in Update, whatever the outcome. completed is set by OnComplate
    // alone, so an error or a cancel leaves it false, and error then holds the text to print.
    bool ended = false;
    bool completed = false;
    std::string error;
};

// Picks the largest unit that gives at least 1, with MiB as the top: 1023 prints as "1023 B", 1536
// as "1.5 KiB" and 1048576 as "1.0 MiB".
std::string Bytes(double bytes) {
    char text[32];
    if (bytes >= 1048576) {
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / 1048576);
    } else if (bytes >= 1024) {
        std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024);
    } else {
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    }
    return text;
}

// Formats minutes and seconds, and the minutes do not roll over into hours: 3725 gives "62:05".
// Rounding comes before the split, so 59.6 becomes "1:00" and not "0:60". A negative value, which
// Show passes when the rate is unknown, gives dashes.
std::string Duration(double seconds) {
    if (seconds < 0 || seconds > 359999)
        return "--:--";
    auto whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// Files, bytes, rate and time left of a run: one redrawn line on a terminal,
// a plain line at most once a second otherwise.
class ProgressBar {
public:
    explicit ProgressBar(bool terminal)
        : _terminal(terminal), _start(std::chrono::steady_clock::now()) {}

    void Show(const MD5FileHotfix& runner, bool final = false) {
        const auto& names = runner.NamesToFetch();
        // Until the runner knows which files to fetch there is nothing to show. The final call
        // still prints, so a run that had nothing to fetch ends with a line too.
        if (names.empty() && !final)
            return;
        double totalBytes = 0;
        for (const auto& name : names) {
            // The cast is needed because ExpectedFile cannot be called on a const runner. A name
            // without an entry adds nothing to the total.
            if (auto info = const_cast<MD5FileHotfix&>(runner).ExpectedFile(name))
                totalBytes += static_cast<double>(info->Size);
        }
        // Files are fetched in batches of PARALLEL_COUNT, so the files before the current batch
        // are taken as done. If the batch size were 4, CurrBatch() 2 would mean 8 files.
        std::size_t batchStart =
            static_cast<std::size_t>(runner.CurrBatch()) * MD5FileHotfix::PARALLEL_COUNT;
        // The last batch may be partly filled, so the product can exceed the list: 12 against 10
        // names is cut to 10, which also keeps the index in the loop below within range.
        std::size_t doneFiles = std::min(batchStart, names.size());
        double doneBytes = 0;
        for (std::size_t i = 0; i < doneFiles; ++i) {
            if (auto info = const_cast<MD5FileHotfix&>(runner).ExpectedFile(names[i]))
                doneBytes += static_cast<double>(info->Size);
        }
        // The files of the current batch are added on top, the finished ones in full and the
        // others by the bytes received so far.
        if (auto request = runner.CurrentRequest()) {
            for (const auto& task : *request) {
                auto download = std::dynamic_pointer_cast<Framework::DownloadTask>(task);
                if (!download)
                    continue;
                if (download->IsDone()) {
                    ++doneFiles;
                    // A finished file counts with its expected size when that is known, and
                    // otherwise with what was received.
                    doneBytes += download->ExpectedSize > 0
                                     ? static_cast<double>(download->ExpectedSize)
                                     : download->DownloadedSize();
                } else {
                    // A negative size must not pull the sum down, so it counts as 0.
                    doneBytes += std::max(0.0, download->DownloadedSize());
                }
            }
        }
        // The last line shows the full totals whatever state the runner's batch counters are in.
        if (final) {
            doneFiles = names.size();
            doneBytes = totalBytes;
        }
        auto now = std::chrono::steady_clock::now();
        double elapsed = std::chrono::duration<double>(now - _start).count();
        // This is the average since the bar was created, not the current speed. At 10 MiB after 5
        // seconds it is 2 MiB/s, so 30 MiB more would give 15 seconds left.
        double rate = elapsed > 0 ? doneBytes / elapsed : 0;
        double left = rate > 0 ? (totalBytes - doneBytes) / rate : -1;
        // When no sizes are known the bar goes by file count, so 3 of 4 files give 0.75 and 18 of
        // the 24 marks. An empty list counts as complete, which avoids dividing by zero.
        double fraction = totalBytes > 0 ? doneBytes / totalBytes
                                         : (names.empty() ? 1
                                                          : static_cast<double>(doneFiles) /
                                                                static_cast<double>(names.size()));
        std::ostringstream line;
        line << doneFiles << "/" << names.size() << " files  " << Bytes(doneBytes) << " / "
             << Bytes(totalBytes) << "  " << Bytes(rate) << "/s  "
             << (final ? "done" : "ETA " + Duration(left));
        if (_terminal) {
            constexpr int WIDTH = 24;
            int filled = static_cast<int>(fraction * WIDTH + 0.5);
            // Keeps both string lengths below from going negative before they are cast to an
            // unsigned type, for example when more bytes arrived than the list states.
            filled = std::clamp(filled, 0, WIDTH);
            // The carriage return goes back to the start of the line to draw over it, and the
            // escape sequence at the end clears what a longer previous line left behind.
            std::cout << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                      << std::string(static_cast<std::size_t>(WIDTH - filled), '-') << "] "
                      << line.str() << "\x1b[K" << (final ? "\n" : "") << std::flush;
        } else if (final || now - _lastLine >= std::chrono::seconds(1)) {
            _lastLine = now;
            std::cout << "progress: " << line.str() << "\n" << std::flush;
        }
    }

private:
    bool _terminal;
    std::chrono::steady_clock::time_point _start;
    // Starts at the clock's epoch, normally far more than a second back, so the first plain line
    // is not held up.
    std::chrono::steady_clock::time_point _lastLine{};
};

// Every file of the local list is there, a plain file with its size and MD5.
bool VerifyInPlace(MD5FileHotfix& runner, std::string& problem) {
    // The list is decoded again from the local version file, so the check does not rest on what
    // the runner kept in memory. It stops at the first file that does not match and names it in
    // problem.
    MD5FileDictionary list =
        MD5Manager::DecodeMD5Version(runner.SwitchLocalFileName(runner.GetVersionName()));
    for (const MD5FileInfo& info : list) {
        if (!runner.LocalFileMatches(info)) {
            problem = info.Name + " is missing or differs from the list";
            return false;
        }
    }
    return true;
}

int Update(const UpdateOptions& options) {
    // Starts from the current settings and replaces just what was given, so the other values
    // survive the Set call below.
    Framework::TransferSetting::Values setting = Framework::TransferSetting::Get();
    if (!options.user.empty())
        setting.ftpUserName = options.user;
    // The password never goes on the command line, where every process can read it.
    if (const char* password = std::getenv("VORN_UPDATE_PASSWORD"))
        setting.ftpPassword = password;
    Framework::TransferSetting::Set(setting);

    Engine::Player player;
    Core::FileSystem::OuterPackage::Init(options.dataDir);
    std::string root = options.url;
    if (!root.ends_with("/"))
        root += "/";
    std::string relative = options.relativePath;
    // An empty path stays empty instead of becoming "/", while "ui/skins" becomes "ui/skins/".
    if (!relative.empty() && !relative.ends_with("/"))
        relative += "/";

    auto runner = MD5FileHotfix::GetInstance();
    runner->RelativePath = relative;
    runner->SetRootUri(root);
    runner->SetHotfixName("vorn update");
    // The scheme at the start of the root decides the protocol; a root with neither FTP prefix is
    // handled as HTTP.
    runner->SetNetType(root.starts_with("ftp://") || root.starts_with("ftps://")
                           ? Framework::NetType::FTP
                           : Framework::NetType::HTTP);
    runner->SetCredentials(setting.ftpUserName, setting.ftpPassword);
    auto result = std::make_shared<RunResult>();
    std::cout << "vorn update: " << Engine::WebException::SafeUri(root) << " -> "
              << Core::FileSystem::OuterPackage::GetRealPath(relative) << "\n"
              << std::flush;
    // The runner has to be fully set up before this call, because the run begins with the path,
    // root, protocol and credentials set above.
    runner->StartHotfixAsync(result);

    ProgressBar bar(::isatty(STDOUT_FILENO) != 0);
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeoutSeconds);
    // The loop drives the run by stepping the player a fixed 1/60 second per turn, whatever time
    // has really passed. The deadline is measured on the steady clock instead and is ignored when
    // the timeout is 0.
    while (!result->ended) {
        if (options.timeoutSeconds > 0 && std::chrono::steady_clock::now() > deadline) {
            // completed is still false here, so leaving the loop leads to the failure path below
            // with this text.
            result->error = "timed out";
            break;
        }
        player.Step(1.0f / 60);
        bar.Show(*runner);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // Downloads are stopped and given up to 15 seconds to settle after every outcome, a timeout
    // included, before the files are checked or the function returns.
    Framework::WebManager::Instance().StopAllDownload();
    Framework::WebManager::Instance().WaitUntilIdle(std::chrono::seconds(15));
    if (!result->completed) {
        // On a terminal the cursor still stands at the end of the redrawn progress line, so the
        // error message needs a new line first.
        if (::isatty(STDOUT_FILENO))
            std::cout << "\n";
        std::cerr << "vorn update: failed: " << result->error << "\n";
        return Failure;
    }
    bar.Show(*runner, true);
    std::string problem;
    // A run that reported completion still fails the command when a listed file is missing or
    // differs on disk.
    if (!VerifyInPlace(*runner, problem)) {
        std::cerr << "vorn update: failed: " << problem << "\n";
        return Failure;
    }
    std::cout << "vorn update: " << runner->NamesToFetch().size()
              << " files fetched, every listed file verified\n";
    return Success;
}

}  // namespace

void SetupUpdateCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<UpdateOptions>();
    CLI::App* command = app.add_subcommand(
        "update", "Update an outer package from a remote root (HTTP or FTP) by its MD5Version.xml");
    command->add_option("URL", options->url, "Remote root holding MD5Version.xml and the files")
        ->required();
    command
        ->add_option("--data-dir", options->dataDir,
                     "Persistent data folder (the outer package is its OuterPackage/)")
        ->required();
    command->add_option("--relative-path", options->relativePath,
                        "Folder inside the outer package to fill");
    command->add_option("--user", options->user,
                        "FTP user name (the password is read from VORN_UPDATE_PASSWORD)");
    command->add_option("--timeout", options->timeoutSeconds,
                        "Give up after this many seconds (0: never)");
    // The callback shares ownership of the options, which outlive this function that way. exitCode
    // is a reference, so it must stay valid until parsing has ended.
    command->callback([options, &exitCode] {
        try {
            exitCode = Update(*options);
        } catch (const std::exception& e) {
            std::cerr << "vorn update: " << e.what() << "\n";
            exitCode = Failure;
        }
    });
}

}  // namespace Vorn::Tools
