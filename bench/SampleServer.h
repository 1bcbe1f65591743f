#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "devserver/DevServer.h"
#include "engine/Application.h"

namespace VornBench {

// The sample's package as a benchmark boots it: a fresh data folder whose
// server file points at an in-process development server on a free port.
// Ready() is false, with a line on stderr, when the package is not built.
class SampleServer {
public:
    SampleServer(const std::string& bench, const char* package) {
        namespace fs = std::filesystem;
        if (!fs::is_regular_file(package)) {
            std::fprintf(stderr, "%s: build the town_package target first (%s)\n", bench.c_str(),
                         package);
            return;
        }
        fs::path data = fs::temp_directory_path() / ("vorn-" + bench);
        fs::remove_all(data);
        fs::create_directories(data);
        Vorn::Tools::DevServerOptions options;
        options.Port = 0;
        options.Log = [](const std::string&) {};
        _server = std::make_unique<Vorn::Tools::DevServer>(options);
        _server->Start();
        std::ofstream(data / "server.json")
            << "{\"host\": \"127.0.0.1\", \"port\": " << _server->Port() << "}\n";
        Engine::Application::SetDataPath(package);
        Engine::Application::SetPersistentDataPath(data.string());
    }
    ~SampleServer() {
        if (_server)
            _server->Stop();
    }
    SampleServer(const SampleServer&) = delete;
    SampleServer& operator=(const SampleServer&) = delete;

    bool Ready() const { return _server != nullptr; }

private:
    std::unique_ptr<Vorn::Tools::DevServer> _server;
};

}  // namespace VornBench
