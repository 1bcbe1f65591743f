#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/content/AsyncOperation.h"
#include "engine/content/Type.h"

namespace Engine {

class Object;
class ResourceRequest;
struct DecodedAsset;

// The built-in resources folder: the app package's entries under "resources/"
// (Application::dataPath()), found by their path without extension
// ("UI/Icons/gold" for resources/UI/Icons/gold.png). A path with several files
// gives the first, in name order, that can be loaded as the asked type. A
// loaded asset is kept and handed out again until UnloadUnusedAssets finds
// nothing else holding it. Main thread only.
class Resources {
public:
    // Null when nothing fits; a file that cannot be read or decoded is logged
    // as an error and gives null.
    static std::shared_ptr<Object> Load(const std::string& path,
                                        const Type& type = Type::Of<Object>());
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path) {
        return std::dynamic_pointer_cast<T>(Load(path, Type::Of<T>()));
    }
    // Reads on the loader thread; the request completes in a later frame.
    static std::shared_ptr<ResourceRequest> LoadAsync(const std::string& path,
                                                      const Type& type = Type::Of<Object>());
    // Every asset of that type in the folder (and below it), in name order.
    static std::vector<std::shared_ptr<Object>> LoadAll(const std::string& folder,
                                                        const Type& type = Type::Of<Object>());

    // Forgets every asset the engine holds that nothing else holds (from the
    // resources, from loaded bundles and left behind by unloaded ones), at
    // once; the operation completes in the next frame.
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
    // How many assets the engine holds now (resources, bundles, left behind).
    static std::size_t heldAssetCount();

    // What Refresh did.
    struct Refreshed {
        struct Failure {
            std::string assetPath;
            std::string message;  // one line that names the file
        };
        std::vector<std::string> updated;  // asset paths ("UI/Main.prefab.json"), in name order
        std::vector<Failure> failures;
    };
    // Opens the app package again (a live reload wrote a new one at
    // Application::dataPath()) and brings every held asset whose file changed
    // up to date in place: a prefab takes the new tree and updates its live
    // copies (Prefab::ReplaceContent), a texture the new pixels (sprites of it
    // share them), a text asset the new bytes, a sound clip the new samples
    // (under the sources that play it), so every holder sees the new
    // content. A file that no longer loads, or an asset of a kind that is not
    // replaced in place (an atlas), keeps the loaded version and is a failure.
    static Refreshed Refresh();
    // While a live reload watches the game, a prefab of the resources with live
    // copies (open windows) counts as held, so that UnloadUnusedAssets keeps it
    // and a new version of its file still reaches them. Off by default.
    static void SetKeepPrefabsWithCopies(bool keep);

    // Forgets the package index and every held asset (the player's end, and a
    // change of Application::dataPath()).
    static void Reset();
};

// A pending Resources::LoadAsync.
class ResourceRequest : public AsyncOperation {
public:
    // Reading it completes the request at once.
    std::shared_ptr<Object> asset() const;

    struct Target;
    explicit ResourceRequest(std::shared_ptr<const Target> target);

protected:
    void Work() override;
    void Integrate() override;

private:
    friend class Resources;
    std::shared_ptr<const Target> _target;  // null: nothing fits the path
    std::shared_ptr<const DecodedAsset> _decoded;
    std::shared_ptr<Object> _asset;
};

}  // namespace Engine
