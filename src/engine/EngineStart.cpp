#include "engine/EngineStart.h"

#include "base/Exceptions.h"

namespace Engine {

namespace {

// Constant-initialised, so setting it from a static initializer is safe
// whatever order the program initialises its files in.
EngineStart::Installer installer = nullptr;
bool ran = false;

}  // namespace

void EngineStart::SetInstaller(Installer next) {
    installer = next;
}

void EngineStart::Run() {
    if (ran)
        return;
    if (!installer)
        throw Vorn::InvalidOperationException(
            "The engine's parts are not installed: the program does not link vorn::engine.");
    ran = true;
    installer();
}

}  // namespace Engine
