// The development server under many clients: 100, 1,000 and 10,000 connections
// held open at once, each sending CSPingMsg once a second (spread evenly over
// the second) and timing the round trip to its SCPingMsg. One Asio client
// thread (epoll underneath) drives them all against a server run in a child
// process of its own, so that each side needs one file descriptor per client
// and the server's resident memory is its own.
//
// Each run reports the clients served (connected and answered every ping), the
// round trip's median, p99 and worst, and the server's most resident memory.
// The benchmark's time is the p99 round trip.
//
// The soft RLIMIT_NOFILE is raised to what the largest run needs (the child
// inherits it); the hard limit is raised too where the process may.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "devserver/DevServer.h"
#include "devserver/MessageFrame.h"
#include "protocol/GameMessages.h"

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int MOST_CLIENTS = 10000;
constexpr int PINGS = 3;
// Connections opened at once while the clients gather.
constexpr int CONNECTS_IN_FLIGHT = 256;

// Descriptors the largest run needs on either side: one per client, and room.
bool RaiseFileLimit() {
    constexpr rlim_t NEEDED = MOST_CLIENTS + 1024;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= NEEDED)
        return true;
    rlimit raised = limit;
    raised.rlim_cur = NEEDED;
    raised.rlim_max = std::max(limit.rlim_max, NEEDED);
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
        raised.rlim_max = limit.rlim_max;
        raised.rlim_cur = std::min(NEEDED, limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &raised);
    }
    ::getrlimit(RLIMIT_NOFILE, &limit);
    std::printf("bench_devserver: RLIMIT_NOFILE raised to %llu (needs %llu)\n",
                static_cast<unsigned long long>(limit.rlim_cur),
                static_cast<unsigned long long>(NEEDED));
    return limit.rlim_cur >= NEEDED;
}

double ResidentMegabytes(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

const std::string& PingFrame() {
    static const std::string frame =
        Vorn::Tools::MessageFrame::Encode(GameNetwork::Message::CSPingMsg());
    return frame;
}

// One connection: pings on its own timer, one at a time, and keeps each round trip.
class PingClient : public std::enable_shared_from_this<PingClient> {
public:
    PingClient(asio::io_context& io, std::vector<double>& trips)
        : _socket(io), _timer(io), _trips(trips) {}

    tcp::socket& Socket() { return _socket; }
    int Answered() const { return _answered; }
    bool Failed() const { return _failed; }

    // Sends the first ping at `first`, then one a second, PINGS in all.
    void Start(Clock::time_point first) {
        _socket.set_option(tcp::no_delay(true));
        _due = first;
        ReadHeader();
        Wait();
    }

    void Close() {
        asio::error_code ignored;
        _timer.cancel();
        _socket.close(ignored);
    }

private:
    void Wait() {
        _timer.expires_at(_due);
        _timer.async_wait([self = shared_from_this()](const asio::error_code& error) {
            if (!error)
                self->Ping();
        });
    }

    void Ping() {
        _sent = Clock::now();
        asio::async_write(_socket, asio::buffer(PingFrame()),
                          [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                              if (error)
                                  self->_failed = true;
                          });
        if (++_pings < PINGS) {
            _due += std::chrono::seconds(1);
            Wait();
        }
    }

    void ReadHeader() {
        asio::async_read(_socket, asio::buffer(_header),
                         [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                             if (error) {
                                 self->_failed = self->_answered < PINGS;
                                 return;
                             }
                             const auto* h = self->_header;
                             std::size_t length = (std::size_t{h[0]} << 24) |
                                                  (std::size_t{h[1]} << 16) |
                                                  (std::size_t{h[2]} << 8) | h[3];
                             self->_body.resize(length);
                             self->ReadBody();
                         });
    }

    void ReadBody() {
        asio::async_read(
            _socket, asio::buffer(_body),
            [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                if (error) {
                    self->_failed = true;
                    return;
                }
                self->_trips.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - self->_sent).count());
                ++self->_answered;
                self->ReadHeader();
            });
    }

    tcp::socket _socket;
    asio::steady_timer _timer;
    std::vector<double>& _trips;
    unsigned char _header[4] = {};
    std::vector<unsigned char> _body;
    Clock::time_point _due;
    Clock::time_point _sent;
    int _pings = 0;
    int _answered = 0;
    bool _failed = false;
};

// Opens `count` connections, at most CONNECTS_IN_FLIGHT at a time.
class Gatherer {
public:
    Gatherer(asio::io_context& io, tcp::endpoint server, std::vector<double>& trips, int count)
        : _io(io), _server(server), _trips(trips), _count(count) {}

    void Begin() {
        for (int i = 0; i < std::min(CONNECTS_IN_FLIGHT, _count); ++i)
            Next();
    }
    int Connected() const { return _connected; }
    int Refused() const { return _refused; }
    bool Done() const { return _connected + _refused == _count; }
    std::vector<std::shared_ptr<PingClient>>& Clients() { return _clients; }

private:
    void Next() {
        if (_started == _count)
            return;
        ++_started;
        auto client = std::make_shared<PingClient>(_io, _trips);
        _clients.push_back(client);
        client->Socket().async_connect(_server, [this, client](const asio::error_code& error) {
            if (error)
                ++_refused;
            else
                ++_connected;
            Next();
        });
    }

    asio::io_context& _io;
    tcp::endpoint _server;
    std::vector<double>& _trips;
    int _count;
    int _started = 0;
    int _connected = 0;
    int _refused = 0;
    std::vector<std::shared_ptr<PingClient>> _clients;
};

// The development server in a child process, forked while this process has one
// thread; it serves until its parent closes the pipe.
class ServerProcess {
public:
    ServerProcess() {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        _pid = ::fork();
        if (_pid == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            Vorn::Tools::DevServerOptions options;
            options.Port = 0;
            options.MaxClients = MOST_CLIENTS;
            options.Log = [](const std::string&) {};
            Vorn::Tools::DevServer server(options);
            server.Start();
            uint16_t port = server.Port();
            [[maybe_unused]] ssize_t wrote = ::write(fromChild[1], &port, sizeof port);
            char end;
            [[maybe_unused]] ssize_t got = ::read(toChild[0], &end, 1);
            server.Stop();
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        _pipe = toChild[1];
        if (_pid > 0 && ::read(fromChild[0], &_port, sizeof _port) != sizeof _port)
            _port = 0;
        ::close(fromChild[0]);
    }
    ~ServerProcess() {
        if (_pipe >= 0)
            ::close(_pipe);
        if (_pid > 0)
            ::waitpid(_pid, nullptr, 0);
    }
    uint16_t Port() const { return _port; }
    pid_t Pid() const { return _pid; }

private:
    pid_t _pid = -1;
    int _pipe = -1;
    uint16_t _port = 0;
};

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[at];
}

// Runs the loop until `done` or `deadline`, whichever comes first.
template <class Condition>
void RunUntil(asio::io_context& io, Condition done, Clock::time_point deadline) {
    while (!done() && Clock::now() < deadline) {
        io.run_for(std::chrono::milliseconds(10));
        if (io.stopped())
            io.restart();
    }
}

void BM_DevServerClients(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    if (!RaiseFileLimit()) {
        state.SkipWithError("RLIMIT_NOFILE cannot be raised to two descriptors per client");
        return;
    }
    for (auto _ : state) {
        ServerProcess server;
        if (server.Port() == 0) {
            state.SkipWithError("the server process did not start");
            return;
        }
        double residentBefore = ResidentMegabytes(server.Pid());

        asio::io_context io;
        std::vector<double> trips;
        trips.reserve(static_cast<std::size_t>(clients) * PINGS);
        Gatherer gatherer(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.Port()),
                          trips, clients);
        gatherer.Begin();
        auto gatherStart = Clock::now();
        RunUntil(
            io, [&] { return gatherer.Done(); }, gatherStart + std::chrono::seconds(60));
        double gatherSeconds = std::chrono::duration<double>(Clock::now() - gatherStart).count();

        // Every client's first ping at its own place in the first second.
        auto start = Clock::now() + std::chrono::milliseconds(100);
        for (int i = 0; i < clients; ++i) {
            auto& client = gatherer.Clients()[static_cast<std::size_t>(i)];
            if (client->Socket().is_open())
                client->Start(start + std::chrono::microseconds(1000000LL * i / clients));
        }
        double residentMost = 0;
        auto pingEnd = start + std::chrono::seconds(PINGS);
        while (Clock::now() < pingEnd + std::chrono::seconds(2) &&
               trips.size() < static_cast<std::size_t>(gatherer.Connected()) * PINGS) {
            RunUntil(
                io, [] { return false; }, Clock::now() + std::chrono::milliseconds(250));
            residentMost = std::max(residentMost, ResidentMegabytes(server.Pid()));
        }
        int served = 0;
        for (auto& client : gatherer.Clients())
            served += client->Answered() == PINGS && !client->Failed();
        for (auto& client : gatherer.Clients())
            client->Close();
        io.run_for(std::chrono::milliseconds(50));

        double p99 = Percentile(trips, 0.99);
        state.SetIterationTime(p99 / 1000.0);
        state.counters["served"] = served;
        state.counters["refused"] = gatherer.Refused();
        state.counters["p50_ms"] = Percentile(trips, 0.5);
        state.counters["p99_ms"] = p99;
        state.counters["worst_ms"] = Percentile(trips, 1.0);
        state.counters["rss_mb"] = residentMost;
        state.counters["rss_idle_mb"] = residentBefore;
        state.counters["connect_s"] = gatherSeconds;
    }
}
BENCHMARK(BM_DevServerClients)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(MOST_CLIENTS)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const std::string largest = "BM_DevServerClients/10000/iterations:1/manual_time";
    return VornBench::RunWithRatios(
        argc, argv, {},
        {{"BM_DevServerClients/100/iterations:1/manual_time", largest, 100,
          "p99 round trip at most 5 ms at every size"}},
        {{largest, "served", "10000 (every client answered every ping)"},
         {largest, "p99_ms", "at most 5 ms"},
         {largest, "rss_mb", "at most 300 MB"}});
}
