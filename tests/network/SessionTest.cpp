/*
 * Runs sessions against real sockets on the loopback address and checks what they report, in which
 * order and when. A session connects and receives in the background, while the results wait until
 * a frame pumps them, so the tests run frames until a recorded event appears. Disconnect is the
 * exception: it reports at once, inside the call. Probe collects the events of one session,
 * FullListener keeps a connect pending for as long as a test needs, and the two local servers near
 * the end drive the wait that lets a frame find its answers ready.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FrameDriver.h"
#include "TestServer.h"
#include "base/Exceptions.h"
#include "engine/Debug.h"
#include "network/ILocalServer.h"
#include "network/NetworkExceptions.h"
#include "network/NetworkManager.h"
#include "network/script/LuaByteSession.h"

using namespace std::chrono_literals;
using NetworkTest::BigEndian;
using NetworkTest::Frame;
using NetworkTest::FrameDriver;
using NetworkTest::TestConnection;
using NetworkTest::TestServer;
using Vorn::Framework::Network::AlreadyConnectException;
using Vorn::Framework::Network::NetworkManager;
using Vorn::Framework::Network::Session;
using Vorn::Framework::Network::SessionDisconnectException;
using Vorn::Framework::Network::SessionException;
using Vorn::Framework::Network::SocketError;
using Vorn::Framework::Network::SocketErrorException;
using Vorn::Framework::Network::Lua::LuaByteReceiver;
using Vorn::Framework::Network::Lua::LuaByteSession;

namespace {

// Everything a session reported, in order, on the main thread. Sessions outlive
// their tests (the manager keeps them), so the probe detaches when it goes.
struct Probe {
    std::shared_ptr<LuaByteSession> session = LuaByteSession::Create();
    std::vector<std::string> events;  // "connected:1", "callback:0", "disconnected:<what>"
    std::vector<std::string> bodies;
    std::vector<Session::State> stateAtDisconnect;
    // The handlers are members because the destructor has to remove the same objects the
    // constructor registered. They capture this, so the probe must not be copied or moved while
    // they are registered.
    Session::ConnectedHandler onConnected = Session::ConnectedHandler::FromCallable(
        [this](bool ok) { events.push_back(std::string("connected:") + (ok ? "1" : "0")); });
    Session::DisconnectedHandler onDisconnected =
        Session::DisconnectedHandler::FromCallable([this](std::exception_ptr error) {
            // Read inside the callback, to show that the state has changed before the listeners
            // hear of it.
            stateAtDisconnect.push_back(session->GetState());
            events.push_back("disconnected:" +
                             (error ? Engine::Debug::Describe(error) : std::string("none")));
        });
    LuaByteReceiver::Listener onReceived = LuaByteReceiver::Listener::FromCallable(
        [this](const std::string& body) { bodies.push_back(body); });

    Probe() {
        session->ListenConnected(onConnected);
        session->ListenDisconnected(onDisconnected);
        session->LuaByteReceiver()->Listen(onReceived);
    }
    ~Probe() {
        // Disconnecting comes first, so that its report still finds the handlers. Removing them
        // afterwards matters because the session lives on and they point into this object.
        if (session->IsConnected())
            session->Disconnect();
        session->RemoveOnConnected(onConnected);
        session->RemoveOnDisconnected(onDisconnected);
        session->LuaByteReceiver()->RemoveOnReceived(onReceived);
    }

    // The handler given here belongs to this one attempt, unlike the registered one, and is told
    // after it: a success reads connected:1, callback:1. The destructor doesn't take it back, so
    // an attempt should have its result before the probe goes.
    void Connect(const std::string& address, int port) {
        session->Connect(address, port, Session::ConnectedHandler::FromCallable([this](bool ok) {
                             events.push_back(std::string("callback:") + (ok ? "1" : "0"));
                         }));
    }

    void Send(const std::string& body) {
        session->LuaByteSender()->Send(static_cast<int32_t>(body.size()), body.data());
    }

    bool Saw(const std::string& prefix) const {
        for (const auto& e : events) {
            // With position 0, rfind matches at the start alone. "callback:" therefore accepts
            // either outcome, and "callback:1" just a success.
            if (e.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }
};

// Records what a server connection read, for the test thread to wait on.
struct Inbox {
    std::mutex lock;
    std::vector<std::string> frames;

    void Add(const std::string& body) {
        std::lock_guard guard(lock);
        frames.push_back(body);
    }
    // Returns a copy, so the test thread can compare it without holding the lock the server thread
    // needs.
    std::vector<std::string> Get() {
        std::lock_guard guard(lock);
        return frames;
    }
};

}  // namespace

TEST(Session, ConnectsSendsAndReceivesFramesInOrder) {
    FrameDriver frames;
    TestServer server(TestServer::Echo());
    Probe probe;
    probe.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(frames.Until([&] { return probe.Saw("callback:"); }));
    EXPECT_EQ(probe.events, (std::vector<std::string>{"connected:1", "callback:1"}));
    EXPECT_TRUE(probe.session->IsConnected());

    probe.Send("hello");
    // An empty body is a frame too and must arrive as one, between its neighbours. The 200000
    // bytes after it can't come in with a single TCP segment, so the receiver has to put that body
    // together.
    probe.Send("");
    probe.Send(std::string(200000, 'z'));
    ASSERT_TRUE(frames.Until([&] { return probe.bodies.size() == 3; }));
    EXPECT_EQ(probe.bodies[0], "hello");
    EXPECT_EQ(probe.bodies[1], "");
    EXPECT_EQ(probe.bodies[2], std::string(200000, 'z'));

    probe.session->Disconnect();
    // No frame runs in between: Disconnect has reported by the time it returns.
    EXPECT_EQ(probe.events.back(), "disconnected:none");
    EXPECT_EQ(probe.stateAtDisconnect, std::vector<Session::State>{Session::State::Disconnected});
    EXPECT_EQ(probe.events.size(), 3u) << "the callback ran once";
}

TEST(Session, ReachesServersByIPv6AndByHostName) {
    struct Case {
        const char* name;
        const char* listen;
        const char* connect;
    } cases[] = {{"IPv6 loopback", "::1", "::1"}, {"host name", "127.0.0.1", "localhost"}};
    for (const auto& c : cases) {
        std::unique_ptr<TestServer> server;
        // A machine without IPv6 can't bind ::1, so a server that fails to start skips the row and
        // not the whole test.
        try {
            server = std::make_unique<TestServer>(TestServer::Echo(), c.listen);
        } catch (const std::exception&) {
            std::printf("%s: no loopback address of this family here; row skipped\n", c.name);
            continue;
        }
        FrameDriver frames;
        Probe probe;
        probe.Connect(c.connect, server->Port());
        ASSERT_TRUE(frames.Until([&] { return probe.Saw("callback:"); })) << c.name;
        if (probe.events.back() != "callback:1") {
            // "localhost" may resolve to ::1 first where the server listens on IPv4 only.
            EXPECT_STREQ(c.name, "host name") << c.name;
            continue;
        }
        probe.Send("ping");
        ASSERT_TRUE(frames.Until([&] { return !probe.bodies.empty(); })) << c.name;
        EXPECT_EQ(probe.bodies[0], "ping") << c.name;
        probe.session->Disconnect();
    }
}

TEST(Session, ConnectRefusesAnEmptyAddressAndASecondAttempt) {
    FrameDriver frames;
    TestServer server(TestServer::Echo());
    Probe probe;
    // The empty address is refused without a change of state, so the real attempt below starts
    // from Disconnected.
    EXPECT_THROW(probe.session->Connect("", server.Port(), nullptr), Vorn::ArgumentNullException);
    EXPECT_EQ(probe.session->GetState(), Session::State::Disconnected);
    probe.Connect("127.0.0.1", server.Port());
    // The refused call must not disturb the attempt under way: the list below still holds exactly
    // one result. The same refusal follows once the session is connected.
    EXPECT_THROW(probe.Connect("127.0.0.1", server.Port()), AlreadyConnectException);
    ASSERT_TRUE(frames.Until([&] { return probe.Saw("callback:"); }));
    EXPECT_EQ(probe.events, (std::vector<std::string>{"connected:1", "callback:1"}));
    EXPECT_THROW(probe.Connect("127.0.0.1", server.Port()), AlreadyConnectException);
    probe.session->Disconnect();
}

TEST(Session, FailedAttemptsReportFalseAndLogTheError) {
    int closedPort;
    {
        // Takes a port that was free a moment ago and gives it up at the end of the block; with
        // nobody listening there, a connect is refused.
        TestServer gone(TestServer::Echo());
        closedPort = gone.Port();
    }
    struct Case {
        const char* name;
        std::string address;
        int port;
        const char* error;
    } cases[] = {
        {"closed port", "127.0.0.1", closedPort, "ConnectionRefused"},
        {"name that does not resolve", "no-such-host.invalid", 80, "SocketErrorException"},
    };
    // The .invalid domain is reserved and does not resolve, so the second row fails in the name
    // lookup, before there is an address to connect to. Its port plays no part.
    for (const auto& c : cases) {
        FrameDriver frames;
        auto log = Engine::CaptureLogSink::Install();
        Probe probe;
        probe.Connect(c.address, c.port);
        ASSERT_TRUE(frames.Until([&] { return probe.Saw("callback:"); })) << c.name;
        EXPECT_EQ(probe.events, (std::vector<std::string>{"connected:0", "callback:0"})) << c.name;
        EXPECT_EQ(probe.session->GetState(), Session::State::Disconnected) << c.name;
        auto errors = log->Lines(Engine::LogType::Exception);
        // One attempt logs exactly one error, although two handlers are told of the failure.
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << c.name << ": " << errors[0];
        // The session can try again.
        TestServer server(TestServer::Echo());
        // Without this the wait below would be satisfied at once by the callback of the failed
        // attempt.
        probe.events.clear();
        probe.Connect("127.0.0.1", server.Port());
        ASSERT_TRUE(frames.Until([&] { return probe.Saw("callback:"); })) << c.name;
        EXPECT_EQ(probe.events.back(), "callback:1") << c.name;
        probe.session->Disconnect();
    }
}

// A listener whose accept queue is full: the kernel drops every new handshake, so
// a connect to it stays pending. Release() takes the waiting connection out of
// the queue; the pending connect then completes on its next handshake retry.
class FullListener {
public:
    FullListener() {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays 0, so the kernel picks a free one; getsockname reads it back into the
        // same structure, which then also serves as the filler's target.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(_listener, 0) != 0) {
            throw std::runtime_error("listen");
        }
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        // A backlog of 0 still admits one connection on Linux, and the filler takes that place.
        // Waiting until it is in the queue keeps the session under test from getting there first.
        _filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(_filler, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            !Pending(5000)) {
            throw std::runtime_error("filler");
        }
    }
    ~FullListener() {
        ::close(_filler);
        ::close(_listener);
    }
    int Port() const { return _port; }
    // Accepting the head of the queue, the filler, frees its place. A second call would block or
    // close the session's own connection, so call this once and before Accept.
    void Release() { ::close(::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC)); }
    // The next connection, or -1 when none comes within the time.
    int Accept(int milliseconds) {
        return Pending(milliseconds) ? ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    }

private:
    bool Pending(int milliseconds) {
        // A listening socket is readable when a connection waits to be accepted. A time-out (0)
        // and an error (-1) both come out as false.
        pollfd queued{_listener, POLLIN, 0};
        return ::poll(&queued, 1, milliseconds) == 1;
    }

    int _listener = -1;
    int _filler = -1;
    int _port = 0;
};

// The time-out bounds a real wait: frames of any length count for nothing, five
// seconds of the wall clock end the attempt.
TEST(Session, APendingConnectTimesOutAfterFiveSecondsOfWallClock) {
    FrameDriver frames;
    FullListener listener;
    Probe probe;
    // Taken before Connect: a later start could measure less than the five seconds the attempt
    // waited.
    auto started = std::chrono::steady_clock::now();
    probe.Connect("127.0.0.1", listener.Port());
    frames.Frame(0.0f);
    EXPECT_EQ(probe.session->GetState(), Session::State::Connecting);
    for (int i = 0; i < 300; ++i)
        frames.Frame(1.0f);  // 300 s of frames in far less real time
    // On a slow machine the 300 frames could themselves use up the five seconds, so these checks
    // apply just while the real time-out is still a second or more away.
    if (std::chrono::steady_clock::now() - started < 4s) {
        EXPECT_TRUE(probe.events.empty()) << "frame time does not count";
        EXPECT_EQ(probe.session->GetState(), Session::State::Connecting);
    }
    ASSERT_TRUE(frames.Until([&] { return probe.Saw("callback:"); }, 15s));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(probe.events, (std::vector<std::string>{"connected:0", "callback:0"}));
    EXPECT_EQ(probe.session->GetState(), Session::State::Disconnected);
    for (int i = 0; i < 20; ++i)
        frames.Frame(1.0f);
    EXPECT_EQ(probe.events.size(), 2u) << "the closed attempt reports nothing more";
}

// Connected on the pool before any pump, then disconnected and connected
// elsewhere in the same frame: the first attempt gets its result before its end,
// and the second is told only its own.
TEST(Session, ConnectAfterDisconnectWithinOneFrame) {
    struct Case {
        const char* name;
        bool secondReachable;
    };
    const Case cases[] = {{"second attempt pending", false}, {"second attempt connects", true}};
    for (const auto& c : cases) {
        FrameDriver frames;
        TestServer first(TestServer::Echo());
        TestServer second(TestServer::Echo());
        FullListener pending;
        Probe probe;
        probe.Connect("127.0.0.1", first.Port());
        // Waits on the state and runs no frame: the attempt finishes in the background while its
        // result stays undelivered. The deadline ends the loop if it never connects.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!probe.session->IsConnected() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(probe.session->IsConnected()) << c.name;
        probe.session->Disconnect();
        EXPECT_EQ(probe.events,
                  (std::vector<std::string>{"connected:1", "callback:1", "disconnected:none"}))
            << c.name;
        probe.events.clear();
        probe.Connect("127.0.0.1", c.secondReachable ? second.Port() : pending.Port());
        if (c.secondReachable) {
            ASSERT_TRUE(frames.Until([&] { return probe.Saw("callback:"); })) << c.name;
            EXPECT_EQ(probe.events, (std::vector<std::string>{"connected:1", "callback:1"}))
                << c.name;
            EXPECT_TRUE(probe.session->IsConnected()) << c.name;
        } else {
            // Fifty pumps give a leftover result of the first attempt the chance to show up; with
            // the accept queue full, the second attempt can't have one of its own yet.
            for (int i = 0; i < 50; ++i)
                frames.Frame();
            EXPECT_TRUE(probe.events.empty()) << c.name << ": told of another attempt's connection";
            EXPECT_EQ(probe.session->GetState(), Session::State::Connecting) << c.name;
            // Its own result, once it has one; no attempt is left to outlive the probe.
            pending.Release();
            ASSERT_TRUE(frames.Until([&] { return probe.Saw("callback:"); })) << c.name;
            EXPECT_EQ(probe.events, (std::vector<std::string>{"connected:1", "callback:1"}))
                << c.name;
        }
    }
}

// A disconnect while the attempt is under way fails and leaves the attempt alone:
// it still reports its own result once.
TEST(Session, DisconnectDuringAPendingConnectFailsAndKeepsTheAttempt) {
    FrameDriver frames;
    FullListener listener;
    Probe probe;
    probe.Connect("127.0.0.1", listener.Port());
    // Connect has set the state by the time it returns, with no frame run.
    ASSERT_EQ(probe.session->GetState(), Session::State::Connecting);
    try {
        probe.session->Disconnect();
        FAIL() << "disconnected a pending attempt";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Session try Disconnect state: Connecting");
    }
    EXPECT_TRUE(probe.events.empty());
    listener.Release();  // the filler leaves the backlog: the attempt gets through
    ASSERT_TRUE(frames.Until([&] { return probe.Saw("callback:"); }));
    EXPECT_EQ(probe.events, (std::vector<std::string>{"connected:1", "callback:1"}));
    EXPECT_TRUE(probe.session->IsConnected());
    probe.session->Disconnect();
    EXPECT_EQ(probe.events.back(), "disconnected:none");
}

TEST(Session, FramesSentBeforeTheConnectionGoOutOnceConnected) {
    FrameDriver frames;
    FullListener listener;
    Probe probe;
    // Send throws while there is no connection, yet the frame is kept: the server side reads all
    // three bodies below, in the order of the calls.
    EXPECT_THROW(probe.Send("early"), SessionDisconnectException);
    probe.Connect("127.0.0.1", listener.Port());
    frames.Frame(0.0f);
    ASSERT_EQ(probe.session->GetState(), Session::State::Connecting);
    EXPECT_THROW(probe.Send("while connecting"), SessionDisconnectException);
    listener.Release();
    // Frames of no game time: the handshake retry takes a second of wall time.
    ASSERT_TRUE(
        frames.Until([&] { return probe.Saw("callback:"); }, std::chrono::seconds(10), 0.0f));
    ASSERT_EQ(probe.events.back(), "callback:1");
    probe.Send("connected");
    // The filler was taken out by Release, so the next connection in the queue is the session's.
    int fd = listener.Accept(5000);
    ASSERT_GE(fd, 0);
    TestConnection connection(fd);
    std::vector<std::string> received(3);
    for (auto& body : received)
        ASSERT_TRUE(connection.ReadFrame(body));
    EXPECT_EQ(received, (std::vector<std::string>{"early", "while connecting", "connected"}));
    probe.session->Disconnect();
    ::close(fd);
}

TEST(Session, DisconnectFlushesQueuedFramesAndWarnsWhenRepeated) {
    FrameDriver frames;
    // Declared before the server, so it is destroyed after the server whose handler writes into
    // it.
    Inbox inbox;
    TestServer server([&](TestConnection& connection) {
        std::string body;
        // Reads on until the client closes, so the count below includes frames that were still
        // unsent when Disconnect was called.
        while (connection.ReadFrame(body))
            inbox.Add(body);
    });
    Probe probe;
    probe.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(frames.Until([&] { return probe.Saw("callback:1"); }));
    for (int i = 0; i < 50; ++i)
        probe.Send("frame " + std::to_string(i));
    // Installed after the sends, so the warnings compared below stem from the two disconnects.
    auto log = Engine::CaptureLogSink::Install();
    // The 50 frames were queued without a pause, so some may still be waiting here; dropping the
    // queue at this point would leave the server with fewer.
    probe.session->Disconnect();
    EXPECT_FALSE(probe.session->IsConnected());
    ASSERT_TRUE(frames.Until([&] { return inbox.Get().size() == 50; }));
    EXPECT_EQ(inbox.Get().back(), "frame 49");
    probe.session->Disconnect();
    EXPECT_EQ(log->Lines(Engine::LogType::Warning),
              std::vector<std::string>{"[Network] LuaByteSession Session already disconnected"});
    EXPECT_EQ(probe.events.back(), "disconnected:none");
    EXPECT_THROW(probe.Send("after"), SessionDisconnectException);
}

TEST(Session, TheServerEndingTheConnectionIsReportedWithItsError) {
    struct Case {
        const char* name;
        TestServer::Handler handler;
        const char* error;
        // The bodies that must be delivered before the end is reported. In the second row 100
        // bytes are announced and 9 sent, and that partial body must not reach the listeners. In
        // the first two rows the handler returns, which ends the connection. The rows with a bad
        // length read once more instead and so keep it open: there the length itself has to end
        // the session.
        std::vector<std::string> bodies;
    } cases[] = {
        {"orderly close after a frame",
         [](TestConnection& c) { c.WriteFrame("bye"); },
         "The server closed the connection",
         {"bye"}},
        {"close in the middle of a frame",
         [](TestConnection& c) { c.Write(Frame("whole") + BigEndian(100) + "only part"); },
         "The server closed the connection",
         {"whole"}},
        {"connection reset",
         [](TestConnection& c) {
             c.WriteFrame("first");
             std::string body;
             c.ReadFrame(body);  // waits for the client's frame, then resets
             c.Reset();
         },
         "ConnectionReset",
         {"first"}},
        {"length beyond the limit",
         [](TestConnection& c) {
             c.WriteFrame("fine");
             // The bytes 7F FF FF FF are the largest int32, 2147483647, and the error text must
             // carry the length that was read.
             c.Write(std::string("\x7F\xFF\xFF\xFF", 4) + std::string(1000, 'x'));
             std::string body;
             c.ReadFrame(body);
         },
         "2147483647",
         {"fine"}},
        {"negative length",
         [](TestConnection& c) {
             c.Write(BigEndian(-5));
             std::string body;
             c.ReadFrame(body);
         },
         "-5",
         {}},
    };
    for (auto& c : cases) {
        FrameDriver frames;
        // ru_maxrss is the highest resident size so far, in KiB on Linux. Growth under 64 MiB
        // shows that an announced length of 2 GiB was not turned into memory in use.
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        TestServer server(c.handler);
        auto log = Engine::CaptureLogSink::Install();
        Probe probe;
        probe.Connect("127.0.0.1", server.Port());
        ASSERT_TRUE(frames.Until([&] { return probe.Saw("callback:"); })) << c.name;
        if (std::string(c.name) == "connection reset") {
            // The frame must be delivered before the server is provoked to reset, because a reset
            // can discard data the client has not read yet.
            frames.Until([&] { return !probe.bodies.empty(); });
            probe.Send("go");
        }
        ASSERT_TRUE(frames.Until([&] { return probe.Saw("disconnected:"); })) << c.name;
        EXPECT_EQ(probe.bodies, c.bodies) << c.name;
        EXPECT_NE(probe.events.back().find(c.error), std::string::npos)
            << c.name << ": " << probe.events.back();
        EXPECT_EQ(probe.stateAtDisconnect.back(), Session::State::Disconnected) << c.name;
        auto errors = log->Lines(Engine::LogType::Exception);
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_NE(errors.back().find(c.error), std::string::npos)
            << c.name << ": " << errors.back();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << c.name << ": memory grew (KiB)";
    }
}

TEST(Session, ServerBytesArrivingOneAtATimeMakeWholeFrames) {
    FrameDriver frames;
    TestServer server([](TestConnection& c) {
        // Twenty-one bytes in all: three length fields of four, and bodies of 4, 0 and 5. The
        // lengths are torn apart as well as the bodies, so no frame may be cut until its last byte
        // is in.
        std::string bytes = Frame("slow") + Frame("") + Frame("bytes");
        for (char b : bytes) {
            c.Write(&b, 1);
            std::this_thread::sleep_for(200us);  // the misbehaviour under test: a trickle
        }
        std::string body;
        c.ReadFrame(body);
    });
    Probe probe;
    probe.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(frames.Until([&] { return probe.bodies.size() == 3; }));
    EXPECT_EQ(probe.bodies, (std::vector<std::string>{"slow", "", "bytes"}));
    probe.session->Disconnect();
}

TEST(Session, AReconnectStartsWithAFreshFrame) {
    FrameDriver frames;
    TestServer first([](TestConnection& c) {
        // Fifty bytes announced, nine sent. If they survived the reconnect, the nine bytes of the
        // second server's frame would be taken for more of this body, 18 of 50, and no body would
        // arrive.
        c.Write(BigEndian(50) + "truncated");
        std::string body;
        c.ReadFrame(body);
    });
    TestServer second([](TestConnection& c) {
        c.WriteFrame("fresh");
        std::string body;
        c.ReadFrame(body);
    });
    Probe probe;
    probe.Connect("127.0.0.1", first.Port());
    ASSERT_TRUE(frames.Until([&] { return probe.Saw("callback:1"); }));
    probe.session->Disconnect();
    probe.Connect("127.0.0.1", second.Port());
    ASSERT_TRUE(frames.Until([&] { return !probe.bodies.empty(); }));
    EXPECT_EQ(probe.bodies, std::vector<std::string>{"fresh"});
    probe.session->Disconnect();
}

TEST(NetworkManager, PumpsEverySessionAndDisconnectsTheConnectedAtQuit) {
    // On the heap, so that this driver can be destroyed halfway, before the next one is built.
    auto frames = std::make_unique<FrameDriver>();
    TestServer server(TestServer::Echo());
    Probe connected;
    Probe idle;
    connected.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(frames->Until([&] { return connected.Saw("callback:1"); }));
    // Creating a session is enough to be listed; the idle one has never connected.
    auto sessions = NetworkManager::Sessions();
    EXPECT_NE(std::find(sessions.begin(), sessions.end(), idle.session), sessions.end());
    auto log = Engine::CaptureLogSink::Install();
    frames->Player().Quit();
    EXPECT_FALSE(connected.session->IsConnected());
    EXPECT_EQ(connected.events.back(), "disconnected:none");
    EXPECT_TRUE(idle.events.empty());
    // Disconnecting a session that isn't connected logs a warning, so an empty log shows that the
    // idle one was left alone.
    EXPECT_TRUE(log->Lines(Engine::LogType::Warning).empty())
        << "only connected sessions are disconnected";

    // A later player's hub pumps the same sessions.
    frames.reset();
    FrameDriver next;
    Probe fresh;
    connected.Connect("127.0.0.1", server.Port());
    // The first connection has already put callback:1 on the list, along with two other events.
    // Five or more therefore means that the second connection has reported its pair.
    ASSERT_TRUE(
        next.Until([&] { return connected.Saw("callback:1") && connected.events.size() > 4; }));
    connected.session->Disconnect();
}

// Sessions connect, talk and are dropped while their loops still run; the
// loops keep what they use alive (checked by the sanitizers).
TEST(Session, ConnectTalkAndDisconnectRepeatedly) {
    FrameDriver frames;
    TestServer server(TestServer::Echo());
    for (int round = 0; round < 10; ++round) {
        Probe probe;
        probe.Connect("127.0.0.1", server.Port());
        ASSERT_TRUE(frames.Until([&] { return probe.Saw("callback:1"); })) << "round " << round;
        // Bodies of 0 to 1900 bytes. Even rounds wait for all echoes; odd ones disconnect while
        // answers may still be on their way.
        for (int i = 0; i < 20; ++i)
            probe.Send(std::string(static_cast<std::size_t>(i * 100), 'r'));
        if (round % 2 == 0) {
            ASSERT_TRUE(frames.Until([&] { return probe.bodies.size() == 20; }))
                << "round " << round;
        }
        probe.session->Disconnect();
    }
}

namespace {

// An echo server that keeps the local server's side of the settle contract:
// it marks a frame as its work from before reading it until the echo is sent.
class SettlingEcho : public Vorn::Framework::Network::ILocalServer {
public:
    SettlingEcho()
        : server([this](TestConnection& connection) {
              // Published first: until the descriptor is set, HasExchangeInFlight answers true.
              _fd.store(connection.Fd());
              std::string body;
              while (true) {
                  // Waits for data without taking any out. A frame thus shows either as readable
                  // bytes or through the mark, with no gap between the two; marking after the read
                  // would leave one.
                  pollfd readable{connection.Fd(), POLLIN, 0};
                  if (::poll(&readable, 1, -1) <= 0)
                      return;
                  Mark(true);
                  if (!connection.ReadFrame(body)) {
                      // The client has hung up: the mark has to go, or the server would count as
                      // busy for good.
                      Mark(false);
                      return;
                  }
                  // A slow answer, so an unsettled frame would miss it.
                  std::this_thread::sleep_for(2ms);
                  connection.WriteFrame(body);
                  Mark(false);
              }
          }) {
        NetworkManager::AddLocalServer(this);
    }
    // The manager was given a plain pointer to this object, so it has to give it up before the
    // object is gone.
    ~SettlingEcho() override { NetworkManager::RemoveLocalServer(this); }

    // Until its one client's connection is taken up, that is work to come.
    bool HasExchangeInFlight() const override {
        // The flag covers a frame already being answered, the poll one that still waits unread. A
        // negative descriptor needs its own test, since poll ignores those and would report
        // nothing to do.
        if (_answering.load())
            return true;
        int fd = _fd.load();
        pollfd readable{fd, POLLIN, 0};
        return fd < 0 || ::poll(&readable, 1, 0) > 0;
    }
    uint64_t ExchangeProgress() const override { return _progress.load(); }

    TestServer server;

private:
    void Mark(bool answering) {
        // The count rises at the start and at the end of an answer, so by 2 per frame. Comparing
        // two readings therefore shows work that began and ended between them, which the flag
        // alone would miss.
        _answering.store(answering);
        _progress.fetch_add(1);
    }
    std::atomic<bool> _answering{false};
    std::atomic<uint64_t> _progress{0};
    std::atomic<int> _fd{-1};
};

// Always busy.
struct StuckServer : Vorn::Framework::Network::ILocalServer {
    bool HasExchangeInFlight() const override { return true; }
    // The progress doesn't move either, so nothing but the time limit can end a wait for this
    // server.
    uint64_t ExchangeProgress() const override { return 0; }
};

}  // namespace

// The virtual-clock run's wait between frames: once it returns, the next frame
// hears the connection and every answer to what was sent, each time.
TEST(NetworkManager, AfterTheSettleWaitTheNextFrameHasTheAnswers) {
    FrameDriver frames;
    SettlingEcho echo;
    Probe probe;
    probe.Connect("127.0.0.1", echo.server.Port());
    // A single frame follows the wait, with no Until that could hide a late result.
    ASSERT_TRUE(NetworkManager::WaitForExchanges(10s));
    frames.Frame();
    EXPECT_EQ(probe.events, (std::vector<std::string>{"connected:1", "callback:1"}));
    for (std::size_t round = 1; round <= 30; ++round) {
        probe.Send("round " + std::to_string(round));
        ASSERT_TRUE(NetworkManager::WaitForExchanges(10s)) << "round " << round;
        frames.Frame();
        ASSERT_EQ(probe.bodies.size(), round) << "round " << round;
    }
    probe.session->Disconnect();
}

TEST(NetworkManager, TheSettleWaitGivesUpAtItsBound) {
    StuckServer stuck;
    NetworkManager::AddLocalServer(&stuck);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(NetworkManager::WaitForExchanges(30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    NetworkManager::RemoveLocalServer(&stuck);
}

// However quickly a connect or an answer comes, a frame hears only of what
// had happened when its pump began: a connect begun in the frame is reported
// in the next, and an answer to what the pump's callbacks sent waits too.
TEST(Session, AFrameReportsOnlyWhatHappenedBeforeItsPump) {
    FrameDriver frames;
    TestServer server(TestServer::Echo());
    Probe probe;
    probe.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(VornTest::WaitUntil([&] { return probe.session->IsConnected(); }, 10s));
    probe.session->Update();
    EXPECT_TRUE(probe.events.empty()) << "reported in the frame of the connect";
    frames.Frame();
    EXPECT_EQ(probe.events, (std::vector<std::string>{"connected:1", "callback:1"}));

    // A listener sends, and its answer is queued before the pump's pass ends.
    Vorn::Framework::Network::Receiver<>* receiver = probe.session->GetReceiver();
    probe.Send("first");
    // Waits without a pump, so that "first" is queued before the frame starts and the frame has
    // something to hand out.
    ASSERT_TRUE(VornTest::WaitUntil([&] { return receiver->QueuedMessages() == 1; }, 10s));
    LuaByteReceiver::Listener sendsAgain =
        LuaByteReceiver::Listener::FromCallable([&](const std::string& body) {
            // Answers the first body alone; otherwise the echo of "second" would set off another
            // send, and so on.
            if (body != "first")
                return;
            probe.Send("second");
            // The message being handed out counts until its pass ends.
            EXPECT_TRUE(VornTest::WaitUntil([&] { return receiver->QueuedMessages() == 2; }, 10s));
        });
    probe.session->LuaByteReceiver()->Listen(sendsAgain);
    frames.Frame();
    EXPECT_EQ(probe.bodies, std::vector<std::string>{"first"});
    frames.Frame();
    EXPECT_EQ(probe.bodies, (std::vector<std::string>{"first", "second"}));
    // Removed by hand, since it refers to locals of this test while the session lives on.
    probe.session->LuaByteReceiver()->RemoveOnReceived(sendsAgain);
    probe.session->Disconnect();
}
