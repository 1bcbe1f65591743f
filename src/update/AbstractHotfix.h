#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/SingletonComponent.h"
#include "core/VornException.h"
#include "engine/Coroutine.h"
#include "engine/SceneObject.h"
#include "engine/WebException.h"
#include "filesystem/AtomicFile.h"
#include "filesystem/OuterPackage.h"
#include "update/DownloadManager.h"
#include "update/DownloadTask.h"
#include "update/HotfixCallback.h"
#include "update/MD5Manager.h"
#include "update/TransferSetting.h"

namespace Vorn::Framework {

// Base of update runners: fetches the remote file list, asks the runner which
// files changed, downloads them in batches of PARALLEL_COUNT through the
// download manager and finally puts the new list in place. Each file is
// checked against the list before it replaces the old one, so a failed run
// leaves every file usable and the old list in place. A component singleton;
// main thread only.
template <class T>
class AbstractHotfix : public SingletonComponent<T> {
public:
    static constexpr std::uint32_t PARALLEL_COUNT = 5;

    const std::string& RootUri() const { return _rootUri; }
    void SetRootUri(std::string uri) { _rootUri = std::move(uri); }
    Framework::NetType GetNetType() const { return _netType; }
    void SetNetType(Framework::NetType type) { _netType = type; }
    const std::string& HotfixName() const { return _hotfixName; }
    void SetHotfixName(std::string name) { _hotfixName = std::move(name); }
    const std::shared_ptr<IHotfixCallback>& HotfixCallback() const { return _hotfixCallback; }
    void SetHotfixCallback(std::shared_ptr<IHotfixCallback> callback) {
        _hotfixCallback = std::move(callback);
    }

    // The FTP login of the run's downloads (by default the one in TransferSetting).
    void SetCredentials(const std::string& username, const std::string& password) {
        _username = username;
        _password = password;
    }

    // Starts a run as a task of this component.
    void StartHotfixAsync(std::shared_ptr<IHotfixCallback> callback) {
        _hotfixCallback = std::move(callback);
        this->StartCoroutine(UpdateRoutine());
    }
    // A run for a caller that waits on it.
    Engine::Coroutine HotFixAsync(std::shared_ptr<IHotfixCallback> callback) {
        _hotfixCallback = std::move(callback);
        co_await UpdateRoutine();
    }
    void Destroy() {
        if (auto object = this->sceneObject())
            Engine::Object::Destroy(object);
    }

    // What the run is doing, for progress displays: the request in flight and
    // the names it fetches (known once the lists are compared).
    const std::shared_ptr<DownloadRequest>& CurrentRequest() const { return _request; }
    const std::vector<std::string>& NamesToFetch() const { return _namesToFetch; }
    std::int32_t MaxBatch() const { return _maxBatch; }
    std::int32_t CurrBatch() const { return _currBatch; }
    bool IsRunning() const { return _running; }

    void Update() override {
        if (_request && _maxBatch > 0 && _hotfixCallback) {
            _hotfixCallback->OnProcess((_request->Progress() + static_cast<float>(_currBatch)) /
                                       static_cast<float>(_maxBatch));
        }
    }

protected:
    AbstractHotfix() {
        TransferSetting::Values setting = TransferSetting::Get();
        _username = setting.ftpUserName;
        _password = setting.ftpPassword;
    }

    virtual std::string SwitchLocalFileName(const std::string& fileName) { return fileName; }
    virtual std::string SwitchRemoteFileName(const std::string& fileName) { return fileName; }
    // Files fetched on every run besides the changed ones (unchecked).
    virtual std::vector<std::string> NoVersionFiles() { return {}; }
    // The names to fetch, given the downloaded remote list.
    virtual std::vector<std::string> CompareVersion(const std::string& newVersionPath) = 0;
    virtual std::string GetVersionName() = 0;
    // What a fetched file must be, from the remote list (null: not checked).
    virtual const MD5FileInfo* ExpectedFile(const std::string& /*fileName*/) { return nullptr; }

private:
    void Error(const std::exception_ptr& e) {
        _request = nullptr;
        if (_hotfixCallback)
            _hotfixCallback->OnError(e);
    }
    void Cancel() {
        _request = nullptr;
        if (_hotfixCallback)
            _hotfixCallback->OnCancel();
    }

    Engine::Coroutine UpdateRoutine() {
        struct Running {
            bool& flag;
            ~Running() { flag = false; }
        } running{_running = true};
        // Each run counts its own batches.
        _maxBatch = 0;
        _currBatch = 0;
        _namesToFetch.clear();
        if (_hotfixCallback)
            _hotfixCallback->OnPrepare();
        auto manager = DownloadManager::Instance();
        std::string tempFolder;
        try {
            tempFolder = Core::FileSystem::OuterPackage::GetCheckedRealPath("Temp_Download/");
            _request = DownloadRequest::Create();
            auto list = _request->AddTask("vesionfile", SwitchRemoteFileName(GetVersionName()),
                                          tempFolder + GetVersionName(), _netType);
            // The list is read whole into memory: a list without an end is refused early.
            list->MaxBytes = TransferSetting::Get().maxVersionListBytes;
        } catch (...) {
            Error(std::current_exception());
            co_return;
        }
        manager->SetCredentials(_username, _password);
        co_await manager->DownloadRequestAsync(_request);
        if (_request->Fail()) {
            Error(std::make_exception_ptr(
                VornException(_hotfixName + ":download remote version file fail")));
            co_return;
        }
        if (_request->IsCancel()) {
            Cancel();
            co_return;
        }

        std::vector<std::string> names;
        try {
            names = CompareVersion(tempFolder + GetVersionName());
            for (std::string& name : NoVersionFiles())
                names.push_back(std::move(name));
        } catch (...) {
            Error(std::current_exception());
            co_return;
        }
        _namesToFetch = names;
        _maxBatch = static_cast<std::int32_t>(names.size() / PARALLEL_COUNT) + 1;
        _request = DownloadRequest::Create();
        for (std::size_t start = 0; start < names.size(); start += PARALLEL_COUNT) {
            try {
                for (std::size_t i = start; i < names.size() && i < start + PARALLEL_COUNT; ++i) {
                    std::string remote = SwitchRemoteFileName(names[i]);
                    std::string local = SwitchLocalFileName(names[i]);
                    if (const MD5FileInfo* expected = ExpectedFile(names[i])) {
                        _request->AddTask(remote, remote, local, _netType, expected->MD5,
                                          expected->Size);
                    } else {
                        _request->AddTask(remote, remote, local, _netType);
                    }
                }
            } catch (...) {
                Error(std::current_exception());
                co_return;
            }
            co_await manager->DownloadRequestAsync(_request);
            if (_request->Fail()) {
                std::string message = _hotfixName + ":download remote :";
                for (const std::string& path : _request->GetAllTaskRemotePath()) {
                    message += Engine::WebException::SafeUri(path) + ",";
                }
                Error(std::make_exception_ptr(VornException(message + " Fail")));
                co_return;
            }
            if (_request->IsCancel()) {
                Cancel();
                co_return;
            }
            _request = DownloadRequest::Create();
            ++_currBatch;
        }

        try {
            Finish(tempFolder + GetVersionName());
        } catch (...) {
            Error(std::current_exception());
            co_return;
        }
        co_await Engine::NextFrame{};
    }

    // The new list goes in place last, through a temporary file made afresh
    // beside it, so that an interrupted run is compared against the old list
    // next time. (The list is small: its download is bounded.)
    void Finish(const std::string& downloadedList) {
        std::filesystem::create_directories(SwitchLocalFileName(""));
        std::ifstream in(downloadedList, std::ios::binary);
        if (!in)
            throw IOException("Could not read " + downloadedList);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        Core::FileSystem::AtomicFile::WriteAllBytes(SwitchLocalFileName(GetVersionName()), bytes);
        _request = nullptr;
        if (_hotfixCallback) {
            _hotfixCallback->OnProcess(1);
            _hotfixCallback->OnComplate();
        }
    }

    std::string _rootUri;
    std::string _username;
    std::string _password;
    Framework::NetType _netType = Framework::NetType::FTP;
    std::string _hotfixName = "HotFix";
    std::shared_ptr<IHotfixCallback> _hotfixCallback;
    std::shared_ptr<DownloadRequest> _request;
    std::vector<std::string> _namesToFetch;
    std::int32_t _maxBatch = 0;
    std::int32_t _currBatch = 0;
    bool _running = false;
};

}  // namespace Vorn::Framework
