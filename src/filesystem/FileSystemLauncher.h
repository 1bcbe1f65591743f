#pragma once

#include <cstdint>
#include <memory>

#include "core/IAsyncOperator.h"
#include "core/Launcher.h"
#include "core/WaitForTrigger.h"

// The start-up step that brings up both packages of the virtual file system
// before anything reads a file. Its work ends within its first run; the operator
// only lets a start screen show that. Main thread only.
namespace Vorn::Core::FileSystem {

enum class FileSystemStep : std::int32_t { Copying = 0 };

class IFileSystemLaunchOperator : public virtual IAsyncOperator {
public:
    virtual FileSystemStep Step() const = 0;
};

// The launcher contract for this step, nothing more.
using IFileSystemLauncher = ILauncher<IFileSystemLaunchOperator>;

class FileSystemLauncher final : public Launcher<IFileSystemLaunchOperator> {
public:
    class FileSystemLaunchOperation final : public IFileSystemLaunchOperator {
    public:
        FileSystemStep Step() const override { return _Step; }
        float Progress() const override { return _Progress; }
        bool IsDone() const override { return _IsDone; }
        void SetStep(FileSystemStep step) { _Step = step; }
        void SetProgress(float progress) { _Progress = progress; }
        void SetIsDone(bool done) { _IsDone = done; }

    private:
        float _Progress = 0;
        bool _IsDone = false;
        FileSystemStep _Step = FileSystemStep::Copying;
    };

    FileSystemLauncher() = default;

protected:
    std::shared_ptr<IFileSystemLaunchOperator> CreateAsyncOperation() override;
    // Initialises the inner, then the outer package; an error from either ends
    // the step's task before the trigger exists.
    Engine::Coroutine OnExecute() override;

private:
    std::shared_ptr<WaitForTrigger> _WaitForTrigger;
    std::shared_ptr<FileSystemLaunchOperation> _FileSystemLaunchOperation;
};

}  // namespace Vorn::Core::FileSystem
