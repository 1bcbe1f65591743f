#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Delegate.h"
#include "core/IAsyncOperator.h"
#include "core/Launcher.h"
#include "core/WaitForTrigger.h"
#include "update/DownloadTask.h"

namespace Vorn::Framework {

class ConfigCallback;
class AssetBundleCallback;

enum class HotfixStep : std::int32_t { Checking = 0, Updating = 1, Max = 2 };

// What the owner of the update step sees: the phase and its own progress.
class IHotfixLaunchOperator : public virtual IAsyncOperator {
public:
    virtual HotfixStep Step() const = 0;
    virtual float StepProgress() const = 0;
};

// The update step's operator: checking covers progress 0 to 0.5, updating 0.5 to 1.
// Main thread only.
class HotfixLaunchOperation : public AsyncOperator, public IHotfixLaunchOperator {
public:
    HotfixStep Step() const override { return m_Step; }
    // A new phase starts its own progress at 0.
    void SetStep(HotfixStep step);
    float StepProgress() const override { return m_StepProgress; }
    void SetStepProgress(float progress);

protected:
    HotfixStep m_Step = HotfixStep::Checking;
    float m_StepProgress = 0;
};

// The update step's configuration: where configuration and asset updates come from.
class IHotfixLauncher : public virtual ILauncher<> {
public:
    using NeedUpdate = Delegate<void(std::shared_ptr<WaitForYesOrNo>, std::int32_t)>;

    virtual NetType ConfigNetType() const = 0;
    virtual void SetConfigNetType(NetType type) = 0;
    virtual const std::string& ConfigLocalPath() const = 0;
    virtual void SetConfigLocalPath(std::string path) = 0;
    virtual const std::string& ConfigRemoteURI() const = 0;
    virtual void SetConfigRemoteURI(std::string uri) = 0;
    virtual NetType AssetNetType() const = 0;
    virtual void SetAssetNetType(NetType type) = 0;
    virtual const std::string& AssetRemoteURI() const = 0;
    virtual void SetAssetRemoteURI(std::string uri) = 0;
    virtual void SetOnNeedUpdate(NeedUpdate onNeedUpdate) = 0;
};

// A start-up step that asks the user before updating content and reports its
// phases as the step's progress. The runs themselves are the application's
// (MD5FileHotfix with ConfigCallback / AssetBundleCallback). Main thread only.
class HotfixLauncher final : public Launcher<IHotfixLaunchOperator>, public IHotfixLauncher {
public:
    NetType ConfigNetType() const override { return _ConfigNetType; }
    void SetConfigNetType(NetType type) override { _ConfigNetType = type; }
    const std::string& ConfigLocalPath() const override { return _ConfigLocalPath; }
    void SetConfigLocalPath(std::string path) override { _ConfigLocalPath = std::move(path); }
    const std::string& ConfigRemoteURI() const override { return _ConfigRemoteURI; }
    void SetConfigRemoteURI(std::string uri) override { _ConfigRemoteURI = std::move(uri); }
    NetType AssetNetType() const override { return _AssetNetType; }
    void SetAssetNetType(NetType type) override { _AssetNetType = type; }
    const std::string& AssetRemoteURI() const override { return _AssetRemoteURI; }
    void SetAssetRemoteURI(std::string uri) override { _AssetRemoteURI = std::move(uri); }
    void SetOnNeedUpdate(NeedUpdate onNeedUpdate) override { _OnNeedUpdate = onNeedUpdate; }

    // The operator, once the start notification has asked for it (else null).
    const std::shared_ptr<HotfixLaunchOperation>& Operation() const {
        return _HotfixLaunchOperation;
    }

protected:
    Engine::Coroutine OnExecute() override;
    std::shared_ptr<IHotfixLaunchOperator> CreateAsyncOperation() override;

private:
    friend class ConfigCallback;
    friend class AssetBundleCallback;

    std::string _AssetRemoteURI;
    std::string _ConfigLocalPath;
    std::string _ConfigRemoteURI;
    std::shared_ptr<HotfixLaunchOperation> _HotfixLaunchOperation;
    NeedUpdate _OnNeedUpdate;
    NetType _ConfigNetType = NetType::HTTP;
    NetType _AssetNetType = NetType::HTTP;
};

}  // namespace Vorn::Framework
