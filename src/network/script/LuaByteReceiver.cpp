#include "network/script/LuaByteReceiver.h"

#include <lua.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

#include "binding/Invoke.h"
#include "network/NetworkExceptions.h"

namespace Vorn::Framework::Network::Lua {

void LuaByteReceiver::ResetForConnection() {
    Receiver<>::ResetForConnection();
    _state = ReceiveReadState::End;
    _msgBodyLength = 0;
}

namespace {

void CheckBodyLength(int32_t length, int32_t max) {
    if (length < 0 || length > max) {
        throw SessionException("Invalid frame body length " + std::to_string(length) +
                               " (the most accepted is " + std::to_string(max) + ")");
    }
}

int32_t ReadBodyLength(const uint8_t* at) {
    return static_cast<int32_t>((uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) |
                                (uint32_t{at[2]} << 8) | uint32_t{at[3]});
}

// The listener calls of one Update. A listener made from a script function is
// called here with the body pushed from where it is queued: the function is
// pushed once per pass and stays on the stack (so it may remove or replace its
// own listener while it runs), as does the traceback handler, and the stack is
// restored when the pass ends. Any other listener, and a script one of another
// state than the first, is called through the callback with a copy of the
// body. What each listener is, is looked up once per pass while the list does
// not change.
class ListenerCalls {
public:
    using Listener = LuaByteReceiver::Listener;

    explicit ListenerCalls(const WalkSafeList<Listener>& listeners)
        : _listeners(listeners), _changes(listeners.Changes()) {}
    ListenerCalls(const ListenerCalls&) = delete;
    ListenerCalls& operator=(const ListenerCalls&) = delete;
    ~ListenerCalls() {
        if (_L)
            lua_settop(_L, _handler - 1);
    }

    // The body the next calls hand out; it stays where it is until the pass ends.
    void Begin(std::string_view body) {
        _body = body;
        _copied = false;
    }

    void Deliver(const Listener& listener) {
        const Target& target = TargetOf(listener);
        if (target.slot == 0) {
            if (!_copied) {
                _copy.assign(_body.data(), _body.size());
                _copied = true;
            }
            listener(_copy);
            return;
        }
        lua_pushvalue(_L, target.slot);
        lua_pushlstring(_L, _body.data(), _body.size());
        Script::Binding::CallWithHandler(_L, _handler, 1, 0);
    }

private:
    struct Target {
        const Listener* listener;
        int slot;  // the function's stack index; 0: called through the callback
    };

    const Target& TargetOf(const Listener& listener) {
        if (_changes != _listeners.Changes()) {
            _targets.clear();
            _changes = _listeners.Changes();
        }
        for (const Target& target : _targets) {
            if (target.listener == &listener)
                return target;
        }
        const Script::Binding::LuaFunction* function = Script::Binding::ScriptFunctionOf(listener);
        lua_State* L = function ? function->State() : nullptr;
        // The handler, each function and a call's two values need stack room.
        if (L && !_L && lua_checkstack(L, 4)) {
            _L = L;
            _handler = lua_gettop(L) + 1;
            Script::Binding::PushErrorHandler(L);
        }
        int slot = 0;
        if (L && L == _L && lua_checkstack(L, 3)) {
            function->Push(L);
            slot = lua_gettop(L);
        }
        return _targets.emplace_back(Target{&listener, slot});
    }

    const WalkSafeList<Listener>& _listeners;
    std::uint64_t _changes;
    std::vector<Target> _targets;
    lua_State* _L = nullptr;
    int _handler = 0;
    std::string_view _body;
    std::string _copy;  // _body for listeners that take a string
    bool _copied = false;
};

}  // namespace

// The decoder's state lives in locals during a pass and is stored back at its
// end; the bodies of one pass are queued together, also when a bad length ends
// it.
struct LuaByteReceiver::Pass {
    explicit Pass(LuaByteReceiver& receiver)
        : receiver(receiver),
          state(receiver._state),
          bodyLength(receiver._msgBodyLength),
          max(receiver._maxBodyLength.load()) {}
    ~Pass() {
        receiver._state = state;
        receiver._msgBodyLength = bodyLength;
        receiver.EnqueueDecoded();
    }
    bool HasRoom() {
        return receiver.HasRoom(static_cast<int32_t>(receiver._decoded.Count()),
                                static_cast<int64_t>(receiver._decoded.Bytes()));
    }
    LuaByteReceiver& receiver;
    ReceiveReadState state;
    int32_t bodyLength;
    const int32_t max;
    bool badLength = false;  // the length just read is refused
};

int32_t LuaByteReceiver::CutWhole(Pass& pass, const uint8_t* data, int32_t count) {
    int32_t at = 0;
    for (;;) {
        if (pass.state != ReceiveReadState::Body) {
            if (count - at < MSG_BODYLENGTH_LENGTH)
                return at;
            pass.bodyLength = ReadBodyLength(data + at);
            at += MSG_BODYLENGTH_LENGTH;
            if (pass.bodyLength < 0 || pass.bodyLength > pass.max) {
                pass.badLength = true;
                return at;
            }
            pass.state = ReceiveReadState::Body;
        }
        if (count - at < pass.bodyLength || !pass.HasRoom())
            return at;
        _decoded.Append(data + at, static_cast<std::size_t>(pass.bodyLength));
        at += pass.bodyLength;
        pass.state = ReceiveReadState::End;
    }
}

int32_t LuaByteReceiver::CutInPlace(const uint8_t* bytes, int32_t count) {
    Pass pass(*this);
    int32_t used = CutWhole(pass, bytes, count);
    if (pass.badLength)
        CheckBodyLength(pass.bodyLength, pass.max);
    return used;
}

void LuaByteReceiver::OnReceive() {
    // A full queue ends the pass with the next body left in the ring buffer.
    Pass pass(*this);
    for (;;) {
        // Frames that lie in one piece are cut where they are. A bad length is
        // thrown once the ring buffer's lock is released.
        _buffer.ReadContiguous(
            [&](const uint8_t* data, int32_t count) { return CutWhole(pass, data, count); });
        if (pass.badLength)
            CheckBodyLength(pass.bodyLength, pass.max);
        // What is left is too little for the next step, or that step's bytes
        // wrap around the ring buffer's end: those are copied out.
        int32_t available = _buffer.Count();
        if (pass.state != ReceiveReadState::Body) {
            if (available < MSG_BODYLENGTH_LENGTH)
                return;
            pass.bodyLength = _buffer.ReadInt();
            CheckBodyLength(pass.bodyLength, pass.max);
            pass.state = ReceiveReadState::Body;
        } else {
            if (available < pass.bodyLength || !pass.HasRoom())
                return;
            auto length = static_cast<std::size_t>(pass.bodyLength);
            _buffer.ReadBytes(_decoded.AppendUninitialised(length), 0, pass.bodyLength);
            pass.state = ReceiveReadState::End;
        }
    }
}

void LuaByteReceiver::EnqueueDecoded() {
    if (_decoded.Empty())
        return;
    std::lock_guard lock(_incomingLock);
    Queued(static_cast<int32_t>(_decoded.Count()), static_cast<int64_t>(_decoded.Bytes()));
    if (_incoming.Empty())
        _incoming.Swap(_decoded);
    else
        _incoming.AppendAll(_decoded);
    _decoded.Clear();
    _incomingCount.store(_incoming.Count(), std::memory_order_release);
}

void LuaByteReceiver::Update() {
    // What this pass handed out leaves the queue's counts when it ends, however
    // it ends: a listener's exception loses that body only, later ones stay.
    // Bodies taken while an outer pass runs (a listener pumped again) stay
    // where they are until the outermost pass ends.
    struct Handed {
        explicit Handed(LuaByteReceiver& receiver) : receiver(receiver) { ++receiver._updateDepth; }
        ~Handed() {
            if (--receiver._updateDepth == 0)
                receiver._retired.clear();
            if (messages == 0)
                return;
            std::lock_guard lock(receiver._incomingLock);
            receiver.Taken(messages, bytes);
        }
        LuaByteReceiver& receiver;
        int32_t messages = 0;
        int64_t bytes = 0;
    } handed(*this);
    ListenerCalls calls(_ListAction);
    for (int32_t budget = UpdateBudget(); budget > 0 && !_ListAction.Empty(); --budget) {
        if (_nextTaken == _taken.Count()) {
            // The count is read without the lock: a pump with nothing queued
            // costs one load.
            if (_incomingCount.load(std::memory_order_acquire) == 0)
                return;
            if (_updateDepth > 1)
                _retired.push_back(std::move(_taken));
            _taken.Clear();
            _nextTaken = 0;
            std::lock_guard lock(_incomingLock);
            _taken.Swap(_incoming);
            _incomingCount.store(0, std::memory_order_release);
        }
        std::string_view body = _taken.Body(_nextTaken++);
        ++handed.messages;
        handed.bytes += static_cast<int64_t>(body.size());
        calls.Begin(body);
        _ListAction.Walk([&](const Listener& listener) { calls.Deliver(listener); });
    }
}

}  // namespace Vorn::Framework::Network::Lua
