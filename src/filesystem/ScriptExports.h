#pragma once

namespace Vorn::Script::Binding {
class LuaState;
}

namespace Vorn::Core::FileSystem {

// Registers what scripts see of the filesystem layer:
// Vorn.Core.FileSystem.VFileSystem and the streams it opens.
void OpenFileSystemScriptExports(Vorn::Script::Binding::LuaState& state);

}  // namespace Vorn::Core::FileSystem
