/*
 * Adds `vorn devserver` and its `hash-password` subcommand to the command line. The parser fills
 * one shared options struct; a callback then hands it to Serve or HashPassword and stores the
 * result in the caller's exit code. Serve turns seconds and MiB into the server's milliseconds and
 * bytes, blocks the stop signals, starts the server and waits on the calling thread. The blocking
 * has to come before Start, because a thread takes its signal mask from the one that creates it.
 */
#include <pthread.h>
#include <signal.h>

#include <cmath>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Command.h"
#include "ProgramData.h"
#include "devserver/DevServer.h"
#include "devserver/PasswordHash.h"
#include "protocol/IdlProtocol.h"

namespace Vorn::Tools {

namespace {

// The values in the units of the command line; Serve converts them. The initial values double as
// the defaults the help prints, so those taken from DevServerOptions are divided back: 1500 ms
// would show as 1.5, while the whole-number MiB divisions drop any remainder.
struct DevServerCommandOptions {
    int port = DevServerOptions::DEFAULT_PORT;
    std::string accounts;  // empty: the sample's, from the program's data folder
    double buildSeconds = 5;
    std::string script;
    std::vector<std::string> idl;
    std::size_t maxClients = DevServerOptions{}.MaxClients;
    double idleSeconds = DevServerOptions{}.IdleTimeoutMilliseconds / 1000.0;
    double frameSeconds = DevServerOptions{}.FrameTimeoutMilliseconds / 1000.0;
    std::size_t maxBufferedMiB = DevServerOptions{}.MaxBufferedInput / (1024 * 1024);
    std::size_t maxOutputMiB = DevServerOptions{}.MaxPendingOutputTotal / (1024 * 1024);
    bool quiet = false;
    std::optional<uint64_t> seed;  // none: random passports
    int iterations = PasswordHash::DEFAULT_ITERATIONS;
};

// Serves until SIGINT or SIGTERM. The signals are blocked before the loop's
// thread starts (so it inherits the mask) and taken here with sigtimedwait,
// which leaves nothing to do inside a signal handler.
int Serve(const DevServerCommandOptions& command) {
    DevServerOptions options;
    // The range check on --port (0 to 65535) is what makes this narrowing lossless.
    options.Port = static_cast<uint16_t>(command.port);
    options.AccountsFile =
        command.accounts.empty() ? ProgramData::File("accounts.json").string() : command.accounts;
    // Rounded to the nearest millisecond: 2.5 seconds become 2500. A plain integer conversion
    // would cut a product that lands just under a whole number.
    options.BuildMilliseconds = std::llround(command.buildSeconds * 1000);
    options.Script = command.script;
    if (!command.idl.empty()) {
        try {
            options.Protocol = std::make_shared<const GameNetwork::Message::IdlProtocol>(
                GameNetwork::Message::IdlProtocol::WithGameFiles(command.idl));
        } catch (const std::exception& e) {
            std::cerr << "vorn devserver: " << e.what() << "\n";
            return Failure;
        }
    }
    options.MaxClients = command.maxClients;
    options.IdleTimeoutMilliseconds = std::llround(command.idleSeconds * 1000);
    options.FrameTimeoutMilliseconds = std::llround(command.frameSeconds * 1000);
    options.MaxBufferedInput = command.maxBufferedMiB * 1024 * 1024;
    options.MaxPendingOutputTotal = command.maxOutputMiB * 1024 * 1024;
    if (command.quiet)
        options.Log = [](const std::string&) {};
    if (command.seed)
        options.NewPassport = SeededPassports(*command.seed);

    sigset_t signals, previous;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // From here a SIGINT or SIGTERM stays pending until sigtimedwait takes it, so one that arrives
    // while the server is starting still ends the loop below.
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    // Puts the caller's mask back on each return, the failed start included. Declared before the
    // server, it is destroyed after it, so the signals stay blocked until the server is gone.
    struct RestoreMask {
        sigset_t mask;
        ~RestoreMask() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{previous};

    DevServer server(options);
    try {
        server.Start();
    } catch (const std::exception& e) {
        std::cerr << "vorn devserver: " << e.what() << "\n";
        return Failure;
    }
    // With --port 0 the number is known only after Start, hence the question to the server.
    // std::endl flushes, so a program reading through a pipe gets the line at once.
    std::cout << "listening on 127.0.0.1:" << server.Port() << std::endl;

    // The timeout only notices a loop that ended by itself (a failure).
    timespec wait{0, 200 * 1000 * 1000};
    while (server.IsRunning()) {
        // Gives the signal's number, or -1 when 200 ms pass without one; the loop condition then
        // looks at the server again.
        int signal = sigtimedwait(&signals, nullptr, &wait);
        if (signal == SIGINT || signal == SIGTERM)
            break;
    }
    server.Stop();
    // Looked at whichever way the loop ended, so a failure sets the exit code even when a signal
    // came first.
    if (auto failure = server.Failure()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            std::cerr << "vorn devserver: " << e.what() << "\n";
        }
        return Failure;
    }
    return Success;
}

// Takes the first line only, with or without a final newline. The '\r' of a CRLF line is dropped
// so that it does not become part of the password; other blanks are kept. No input, an empty line
// or a lone '\r' is refused.
int HashPassword(int iterations) {
    std::string password;
    if (!std::getline(std::cin, password))
        password.clear();
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.empty()) {
        std::cerr << "vorn devserver hash-password: give the password as the first line of "
                     "standard input\n";
        return Failure;
    }
    std::cout << PasswordHash::Create(password, iterations) << "\n";
    return Success;
}

}  // namespace

// `exitCode` is written when the callbacks run, so it must outlive the parsing. The options are
// bound to members of the shared struct, which the callbacks' copies of the pointer keep alive
// after this function returns.
void SetupDevServerCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<DevServerCommandOptions>();
    CLI::App* devserver = app.add_subcommand(
        "devserver", "Run the development game server on 127.0.0.1 until SIGINT or SIGTERM");
    devserver
        ->add_option("--port", options->port, "TCP port; 0 picks a free one (the port is printed)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    devserver->add_option("--accounts", options->accounts,
                          "Accounts file (JSON with salted password hashes; default: the sample's, "
                          "share/vorn/accounts.json beside the program)");
    devserver
        ->add_option("--build-seconds", options->buildSeconds, "How long a queued building takes")
        ->check(CLI::Range(0.0, 86400.0))
        ->capture_default_str();
    devserver
        ->add_option("--script", options->script,
                     "Lua file of the game's own answers and faults (docs/devserver.md)")
        ->check(CLI::ExistingFile);
    devserver
        ->add_option("--idl", options->idl,
                     "A game's own .thrift file, spoken beside the framework's protocol by the "
                     "script's handlers (docs/own-protocol.md; may repeat)")
        ->check(CLI::ExistingFile);
    devserver->add_option("--max-clients", options->maxClients, "Clients served at once")
        ->check(CLI::Range(std::size_t{1}, std::size_t{100000}))
        ->capture_default_str();
    devserver
        ->add_option("--idle-seconds", options->idleSeconds,
                     "Close a client that sends no whole frame for this long (0: never)")
        ->check(CLI::Range(0.0, 86400.0))
        ->capture_default_str();
    devserver
        ->add_option("--frame-seconds", options->frameSeconds,
                     "Close a client whose frame is unfinished for this long (0: never)")
        ->check(CLI::Range(0.0, 86400.0))
        ->capture_default_str();
    devserver
        ->add_option("--max-buffered-mib", options->maxBufferedMiB,
                     "MiB of unfinished frames held for all clients together")
        ->check(CLI::Range(std::size_t{1}, std::size_t{65536}))
        ->capture_default_str();
    devserver
        ->add_option("--max-output-mib", options->maxOutputMiB,
                     "MiB of answers waiting for all clients together")
        ->check(CLI::Range(std::size_t{1}, std::size_t{65536}))
        ->capture_default_str();
    devserver->add_option("--seed", options->seed,
                          "Make the passport ids from this seed, the same ones every run "
                          "(default: random)");
    devserver->add_flag("--quiet", options->quiet, "Write no log lines to stderr");

    CLI::App* hash = devserver->add_subcommand(
        "hash-password",
        "Read a password from standard input and print its salted hash for an accounts file");
    hash->add_option("--iterations", options->iterations, "PBKDF2 iterations")
        ->check(CLI::Range(1, PasswordHash::MAX_ITERATIONS))
        ->capture_default_str();
    hash->callback([options, &exitCode] { exitCode = HashPassword(options->iterations); });

    // This callback belongs to the parent of hash-password and runs for it too; without the test a
    // server would start as well.
    devserver->callback([options, hash, &exitCode] {
        if (hash->parsed())
            return;
        exitCode = Serve(*options);
    });
}

}  // namespace Vorn::Tools
