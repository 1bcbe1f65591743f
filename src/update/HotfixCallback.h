#pragma once

#include <exception>
#include <memory>

namespace Vorn::Framework {

class HotfixLauncher;

// The notifications of one update run. Main thread.
class IHotfixCallback {
public:
    virtual ~IHotfixCallback() = default;
    virtual void OnPrepare() = 0;
    virtual void OnProcess(float progress) = 0;
    virtual void OnError(std::exception_ptr e) = 0;
    virtual void OnComplate() = 0;
    virtual void OnCancel() = 0;
};

// Maps a configuration run onto the update step's progress and exception handling.
class ConfigCallback : public IHotfixCallback {
public:
    explicit ConfigCallback(std::shared_ptr<HotfixLauncher> launcher)
        : _HotfixLF(std::move(launcher)) {}
    void OnPrepare() override {}
    void OnProcess(float progress) override;
    void OnError(std::exception_ptr e) override;
    void OnComplate() override;
    void OnCancel() override {}

private:
    std::shared_ptr<HotfixLauncher> _HotfixLF;
};

// Maps an asset run onto the update step the same way; a cancelled run leaves
// the step as it stands (its progress stays where the run left it).
class AssetBundleCallback : public IHotfixCallback {
public:
    explicit AssetBundleCallback(std::shared_ptr<HotfixLauncher> launcher)
        : _HotfixLF(std::move(launcher)) {}
    void OnPrepare() override {}
    void OnProcess(float progress) override;
    void OnError(std::exception_ptr e) override;
    void OnComplate() override;
    void OnCancel() override {}

private:
    std::shared_ptr<HotfixLauncher> _HotfixLF;
};

}  // namespace Vorn::Framework
