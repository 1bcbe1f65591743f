#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RunInput.h"

struct lua_State;

namespace Vorn::Tools {

// Runs one case of a Lua test file inside a game that `vorn run` plays: once
// the boot has started the scripts, the file runs in the game's own
// interpreter with the global `Test` (cases, waits, input by element name,
// labels, pictures, assertions) and its chosen case runs as a coroutine
// resumed once a frame. When it ends the game is asked to quit and the result,
// with the file's number of cases, goes to a JSON file that `vorn test` reads.
// Main thread only.
class GameTestRunner {
public:
    struct Options {
        std::filesystem::path script;    // the test file
        std::string chunkName;           // how errors name it: "tests/x_test.lua"
        std::filesystem::path results;   // where the results go
        std::filesystem::path pictures;  // the stored pictures
        bool updatePictures = false;
        int caseNumber = 1;  // 1-based
    };
    struct Result {
        std::string name;
        bool ok = false;
        std::string message;
        int frames = 0;
    };

    explicit GameTestRunner(Options options);
    ~GameTestRunner();
    GameTestRunner(const GameTestRunner&) = delete;
    GameTestRunner& operator=(const GameTestRunner&) = delete;

    // After each frame: starts the file once the scripts run, then resumes the
    // current case and plays its input.
    void Frame(int frame);
    bool Finished() const { return _finished; }
    // Writes the results file, with `failure` (the game's own end, when it
    // came first) given to every case that did not finish.
    void WriteResults(const std::string& failure);

private:
    void Load();
    void StartCase();
    void Resume();
    void Finish(bool ok, std::string message);
    static int Native(lua_State* L);
    static GameTestRunner* From(lua_State* L);
    std::string Screenshot(const std::string& name, int tolerance, double fraction);

    Options _options;
    lua_State* _L = nullptr;
    std::vector<Result> _results;
    int _caseCount = 0;
    int _casesRef = -2;   // registry reference of the list of cases
    int _threadRef = -2;  // the running case's coroutine
    lua_State* _thread = nullptr;
    int _caseFrames = 0;
    std::unique_ptr<RunInput> _input;
    bool _loaded = false;
    bool _finished = false;
};

}  // namespace Vorn::Tools
