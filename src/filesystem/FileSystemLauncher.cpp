/*
 * Sets up the inner package, then the outer one, in a single coroutine run, and reports the result
 * through the operation object that a caller may have asked for.
 */
#include "filesystem/FileSystemLauncher.h"

#include "filesystem/InnerPackage.h"
#include "filesystem/OuterPackage.h"

namespace Vorn::Core::FileSystem {

std::shared_ptr<IFileSystemLaunchOperator> FileSystemLauncher::CreateAsyncOperation() {
    _FileSystemLaunchOperation = std::make_shared<FileSystemLaunchOperation>();
    return _FileSystemLaunchOperation;
}

Engine::Coroutine FileSystemLauncher::OnExecute() {
    InnerPackage::Init();
    OuterPackage::Init();
    _WaitForTrigger = std::make_shared<WaitForTrigger>();
    // Null unless CreateAsyncOperation ran first; the packages are set up either way.
    if (_FileSystemLaunchOperation) {
        _FileSystemLaunchOperation->SetProgress(1);
        _FileSystemLaunchOperation->SetIsDone(true);
    }
    _WaitForTrigger->Trigger();
    co_await _WaitForTrigger;
}

}  // namespace Vorn::Core::FileSystem
