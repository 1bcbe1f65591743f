/*
 * Runs one case of a Lua test script inside the live game and records how it ended. Once the
 * interpreter exists, the first frame loads the test API and the script, whose top level only
 * registers cases, and starts the chosen one as a coroutine. After that a frame plays the scripted
 * input and then resumes the coroutine until it returns, raises an error or exceeds the frame
 * limit. Ending a case asks the application to quit, and the results are written as JSON after the
 * frame loop. The runner must be destroyed before the interpreter is disposed of, as LaunchGame
 * does.
 */
#include "GameTestRunner.h"

#include <lua.hpp>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/Exceptions.h"
#include "engine/Application.h"
#include "engine/SceneObject.h"
#include "engine/render/Bitmap.h"
#include "engine/ui/CanvasRasterizer.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "script/LuaScriptMgr.h"

namespace Vorn::Tools {

namespace fs = std::filesystem;

namespace {

// A case that has not ended in this many frames fails.
constexpr int CASE_FRAME_LIMIT = 60 * 60;

// The test API over the native functions below. Assertions raise their error
// at the caller's line, so a failure names the test file and line.
constexpr const char* PRELUDE = R"lua(
local native = ...
local Test, cases = {}, {}
setmetatable(Test, {__call = function(_, name, fn) Test.case(name, fn) end})

function Test.case(name, fn)
  if type(name) ~= "string" or type(fn) ~= "function" then
    error("Test.case needs a name and a function", 2)
  end
  cases[#cases + 1] = {name = name, fn = fn}
end

local function show(value)
  if type(value) == "string" then return string.format("%q", value) end
  return tostring(value)
end
local function prefix(what) return what and (what .. ": ") or "" end

function Test.frames(count)
  for _ = 1, count or 1 do coroutine.yield() end
end

function Test.waitUntil(condition, limit, what)
  limit = limit or 600
  for _ = 1, limit do
    if condition() then return end
    coroutine.yield()
  end
  error(string.format("%s not reached in %d frames", what or "the condition", limit), 2)
end

local function waitForInput(limit, level)
  limit = limit or 600
  for _ = 1, limit do
    if native.inputDone() then return end
    coroutine.yield()
  end
  error(native.inputMissed() .. " (waited " .. limit .. " frames)", level + 1)
end

function Test.click(name, limit) native.click(name); waitForInput(limit, 2) end
function Test.drag(name, dx, dy, limit) native.drag(name, dx, dy); waitForInput(limit, 2) end
function Test.type(name, text) native.type(name, text) end
function Test.text(name) return native.text(name) end
function Test.visible(name) return native.visible(name) end
function Test.exists(name) return native.exists(name) end

function Test.screenshot(name, tolerance, fraction)
  local failure = native.screenshot(name, tolerance or 24, fraction or 0.002)
  if failure then error(failure, 2) end
end

function Test.equal(actual, expected, what)
  if actual ~= expected then
    error(prefix(what) .. "expected " .. show(expected) .. ", got " .. show(actual), 2)
  end
end
function Test.notEqual(actual, unexpected, what)
  if actual == unexpected then error(prefix(what) .. "expected anything but " .. show(unexpected), 2) end
end
function Test.truthy(value, what)
  if not value then error(prefix(what) .. "expected a true value, got " .. show(value), 2) end
end
function Test.fail(message) error(message, 2) end

return Test, cases
)lua";

// Throws instead of returning null, so callers can chain a call on the result, and a mistyped name
// reaches the test as an error that quotes it.
std::shared_ptr<Engine::SceneObject> Named(const std::string& name) {
    auto object = Engine::SceneObject::Find(name);
    if (!object)
        throw KeyNotFoundException("no object named '" + name + "'");
    return object;
}

// A Lua number passes too, since lua_tolstring converts it to a string in place; nil, tables and
// booleans throw.
std::string CheckString(lua_State* L, int index, const char* what) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    if (!text)
        throw ArgumentException(std::string(what) + " must be a string");
    // Built from the length and not up to the first zero byte, because a Lua string may contain
    // zeros.
    return std::string(text, length);
}

}  // namespace

GameTestRunner::GameTestRunner(Options options)
    : _options(std::move(options)), _input(std::make_unique<RunInput>()) {}

GameTestRunner::~GameTestRunner() {
    // The interpreter may be gone already; its references went with it.
    if (_L && Framework::Lua::LuaScriptMgr::Instance().lua()) {
        // After a finished case `_threadRef` is -2, which luaL_unref ignores, so the thread is not
        // released twice.
        luaL_unref(_L, LUA_REGISTRYINDEX, _casesRef);
        luaL_unref(_L, LUA_REGISTRYINDEX, _threadRef);
    }
}

// The first upvalue is the raw `this` that Load stored, so the runner must stay at the same
// address for as long as scripts can call these functions.
GameTestRunner* GameTestRunner::From(lua_State* L) {
    return static_cast<GameTestRunner*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Every native function of the API: the name in the upvalue after the runner
// decides what it does. A C++ failure becomes a script error once its
// message is on the stack and every C++ object is gone.
int GameTestRunner::Native(lua_State* L) {
    GameTestRunner& self = *From(L);
    const std::string op = lua_tostring(L, lua_upvalueindex(2));
    bool failed = false;
    int results = 0;
    {
        std::string error;
        try {
            if (op == "click") {
                // This only queues the click. Later calls of Frame play it through `_input->Poll`,
                // while the script's waitForInput yields until `inputDone` is true.
                self._input->AddClick(CheckString(L, 1, "the object's name"));
            } else if (op == "drag") {
                std::ostringstream spec;
                // Builds the same text form that --drag takes: Test.drag("Map", 40, -10) becomes
                // "Map,40,-10".
                spec << CheckString(L, 1, "the object's name") << ',' << luaL_checknumber(L, 2)
                     << ',' << luaL_checknumber(L, 3);
                self._input->AddDrag(spec.str());
            } else if (op == "type") {
                auto field = Named(CheckString(L, 1, "the field's name"))
                                 ->GetComponent<Engine::UI::InputField>();
                if (!field)
                    throw ArgumentException("'" + CheckString(L, 1, "") + "' has no InputField");
                // As a user who selects the whole text and types over it.
                field->ActivateInputField();
                field->SetTextWithoutNotify("");
                field->SetCaretPosition(0);
                field->OnTextInput(CheckString(L, 2, "the text"));
                field->DeactivateInputField();
            } else if (op == "inputDone") {
                lua_pushboolean(L, self._input->Done());
                results = 1;
            } else if (op == "inputMissed") {
                std::string missed;
                // Joins what was missed into one line for the script's error, with "; " between
                // entries and none before the first.
                for (const auto& line : self._input->Missed())
                    missed += (missed.empty() ? "" : "; ") + line;
                lua_pushstring(L, missed.c_str());
                results = 1;
            } else if (op == "text") {
                auto text =
                    Named(CheckString(L, 1, "the label's name"))->GetComponent<Engine::UI::Text>();
                if (!text)
                    throw ArgumentException("'" + CheckString(L, 1, "") + "' has no text");
                lua_pushlstring(L, text->text().data(), text->text().size());
                results = 1;
            } else if (op == "visible") {
                // Unlike `exists`, a name that no object has raises an error here instead of
                // giving false.
                lua_pushboolean(L,
                                Named(CheckString(L, 1, "the object's name"))->activeInHierarchy());
                results = 1;
            } else if (op == "exists") {
                lua_pushboolean(L, Engine::SceneObject::Find(
                                       CheckString(L, 1, "the object's name")) != nullptr);
                results = 1;
            } else if (op == "screenshot") {
                // An empty result becomes nil, which the Lua side takes as a match. Otherwise the
                // text is returned, not raised, so that Test.screenshot can raise it at the test's
                // own line.
                std::string failure = self.Screenshot(CheckString(L, 1, "the picture's name"),
                                                      static_cast<int>(luaL_checkinteger(L, 2)),
                                                      luaL_checknumber(L, 3));
                if (failure.empty())
                    lua_pushnil(L);
                else
                    lua_pushlstring(L, failure.data(), failure.size());
                results = 1;
            }
        } catch (const std::exception& e) {
            error = e.what();
            failed = true;
        }
        if (failed)
            lua_pushlstring(L, error.data(), error.size());
    }
    // lua_error raises the value on top of the stack and adds no file or line to it, so the
    // message arrives as pushed above.
    if (failed)
        return lua_error(L);
    return results;
}

// Returns an empty string when the picture matches or was just stored, and otherwise the reason it
// does not; a bad name throws.
std::string GameTestRunner::Screenshot(const std::string& name, int tolerance, double fraction) {
    // The name becomes part of two file paths. "ui/menu" fails on the separator and ".." on the
    // leading dot; the test for empty comes first because front() needs a character.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.front() == '.') {
        throw ArgumentException("a picture's name is a plain file name, not '" + name + "'");
    }
    Engine::Bitmap actual = Engine::UI::CanvasRasterizer::RenderScreen();
    fs::path stored = _options.pictures / (name + ".png");
    // Updating replaces the stored picture and passes without comparing anything.
    if (_options.updatePictures) {
        fs::create_directories(stored.parent_path());
        actual.WritePng(stored.string());
        return "";
    }
    // A missing picture fails the case rather than being stored silently, so a new one is accepted
    // only through an update run.
    if (!fs::exists(stored)) {
        return "no stored picture " + stored.string() + " (vorn test --update-pictures writes it)";
    }
    Engine::Bitmap expected = Engine::Bitmap::ReadPng(stored.string());
    auto difference = Engine::Bitmap::Compare(expected, actual, tolerance);
    // Converted before multiplying, so the product is not computed in int. At 1280x720 there are
    // 921600 pixels, and a fraction of 0.002 allows 1843.2: 1843 differing pixels pass and 1844
    // fail.
    double pixels = static_cast<double>(actual.width()) * actual.height();
    if (difference.sameSize && difference.pixelsOverTolerance <= fraction * pixels)
        return "";
    // The drawn picture goes beside the results file under its own suffix, leaving the stored one
    // untouched for comparison.
    fs::path drawn = _options.results.parent_path() / (name + ".actual.png");
    actual.WritePng(drawn.string());
    std::ostringstream failure;
    failure << "picture '" << name << "': " << difference.pixelsOverTolerance
            << " pixels differ by more than " << tolerance << " (sizes " << expected.width() << "x"
            << expected.height() << " and " << actual.width() << "x" << actual.height()
            << "); drawn: " << drawn.string();
    return failure.str();
}

void GameTestRunner::Load() {
    auto* state = Framework::Lua::LuaScriptMgr::Instance().lua();
    _L = state->L();
    // Set before anything can fail, so Frame never loads twice and WriteResults does not report
    // that the scripts never started.
    _loaded = true;
    lua_State* L = _L;
    int top = lua_gettop(L);
    if (luaL_loadbuffer(L, PRELUDE, std::char_traits<char>::length(PRELUDE), "=vorn test") != 0) {
        throw InvalidOperationException(std::string("the test API does not load: ") +
                                        lua_tostring(L, -1));
    }
    lua_createtable(L, 0, 10);
    // Every entry is the same C function; its two upvalues, the runner and the operation's name,
    // tell the calls apart.
    for (const char* op : {"click", "drag", "type", "inputDone", "inputMissed", "text", "visible",
                           "exists", "screenshot"}) {
        lua_pushlightuserdata(L, this);
        lua_pushstring(L, op);
        lua_pushcclosure(L, &GameTestRunner::Native, 2);
        lua_setfield(L, -2, op);
    }
    lua_call(L, 1, 2);
    // The prelude returned Test and then its case list, so the list is on top: luaL_ref pops it
    // first, which leaves Test for the global.
    _casesRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_setglobal(L, "Test");

    std::ifstream file(_options.script, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string source = text.str();
    // The "@" tells Lua to treat the rest as a file name, so messages begin with the script's name
    // and line.
    std::string chunk = "@" + _options.chunkName;
    if (!file || luaL_loadbuffer(L, source.data(), source.size(), chunk.c_str()) != 0 ||
        lua_pcall(L, 0, 0, 0) != 0) {
        std::string message =
            file ? lua_tostring(L, -1) : "cannot read " + _options.script.string();
        lua_settop(L, top);
        // A script that cannot be read, compiled or run is reported like a failed case, under the
        // script's own name.
        _results.push_back({_options.chunkName, false, message, 0});
        _finished = true;
        return;
    }
    lua_settop(L, top);
    StartCase();
}

void GameTestRunner::StartCase() {
    lua_State* L = _L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, _casesRef);
    _caseCount = static_cast<int>(lua_objlen(L, -1));
    // Case numbers start at 1. With two cases, 0 or 3 ends the run with no result, but
    // `_caseCount` is already set and still reaches the results file.
    if (_options.caseNumber < 1 || _options.caseNumber > _caseCount) {
        lua_pop(L, 1);
        _finished = true;
        Engine::Application::Quit();
        return;
    }
    lua_rawgeti(L, -1, _options.caseNumber);
    lua_getfield(L, -1, "name");
    // Recorded before the case runs, as not ok and without a message; WriteResults reads that pair
    // as unfinished if the game ends first.
    _results.push_back({lua_tostring(L, -1), false, "", 0});
    lua_pop(L, 1);
    _thread = lua_newthread(L);
    // The registry reference keeps the coroutine from being collected between frames. It also pops
    // the thread, putting the case's table back on top for the next lookup.
    _threadRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getfield(L, -1, "fn");
    lua_xmove(L, _thread, 1);
    lua_pop(L, 2);
    _caseFrames = 0;
    Resume();
}

void GameTestRunner::Resume() {
    int status = lua_resume(_thread, 0);
    if (status == LUA_YIELD) {
        // Drops whatever the case yielded, so values do not pile up on its stack from frame to
        // frame.
        lua_settop(_thread, 0);
        return;
    }
    if (status == 0) {
        Finish(true, "");
        return;
    }
    std::string message =
        lua_isstring(_thread, -1) ? lua_tostring(_thread, -1) : "a non-string error";
    Finish(false, message);
}

void GameTestRunner::Finish(bool ok, std::string message) {
    _results.back().ok = ok;
    _results.back().message = std::move(message);
    _results.back().frames = _caseFrames;
    luaL_unref(_L, LUA_REGISTRYINDEX, _threadRef);
    _threadRef = -2;
    // Without its reference the thread may be collected, so the pointer must not be used again.
    _thread = nullptr;
    _finished = true;
    Engine::Application::Quit();
}

void GameTestRunner::Frame(int frame) {
    if (_finished)
        return;
    if (!_loaded) {
        // The boot starts the scripts and signs them in within one frame.
        if (!Framework::Lua::LuaScriptMgr::Instance().lua())
            return;
        Load();
        // StartCase has already run the case up to its first yield, so it is not resumed a second
        // time in this frame.
        return;
    }
    // Polled before the resume, so a gesture that completes in this frame is seen by the waiting
    // case at once.
    _input->Poll(frame);
    if (!_thread)
        return;
    // Counts resumes after the first stretch: a case that never yields reports 0 frames, one that
    // calls Test.frames(1) reports 1. The 3600th resume is still allowed, and the next frame fails
    // the case.
    if (++_caseFrames > CASE_FRAME_LIMIT) {
        Finish(false, "still running after " + std::to_string(CASE_FRAME_LIMIT) + " frames");
        return;
    }
    Resume();
}

// `failure` says why the run ended and is used only for a case without an outcome of its own;
// LaunchGame passes it empty when the runner had finished.
void GameTestRunner::WriteResults(const std::string& failure) {
    nlohmann::json cases = nlohmann::json::array();
    for (const Result& result : _results) {
        bool unfinished = !result.ok && result.message.empty();
        cases.push_back({{"name", result.name},
                         {"ok", result.ok},
                         {"message", unfinished ? (failure.empty() ? "did not finish" : failure)
                                                : result.message},
                         {"frames", result.frames}});
    }
    if (!_loaded) {
        cases.push_back(
            {{"name", _options.chunkName},
             {"ok", false},
             {"message", failure.empty() ? "the game ended before its scripts started" : failure},
             {"frames", 0}});
    }
    nlohmann::json results = {{"count", _caseCount}, {"cases", cases}};
    std::ofstream(_options.results) << results.dump(2) << "\n";
}

}  // namespace Vorn::Tools
