#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

// Writes one asset bundle file (docs/formats/asset-bundle.md) from content
// files; `vorn bundle` and the tests build bundles with it. Any thread; one
// writer per output file.
class AssetBundleWriter {
public:
    explicit AssetBundleWriter(std::string bundleName);

    // `assetPath` is the file's path in the content tree ("UI/Icons/gold.png");
    // scene files (.scene.json) are listed as scenes. Raises ArgumentException
    // for a path that is not plain and relative, or one added twice.
    void Add(const std::string& assetPath, std::vector<std::uint8_t> bytes);
    // Writes the bundle, making its folder; raises IOException.
    void Write(const std::string& outputPath) const;

    const std::string& bundleName() const { return _bundleName; }
    std::size_t assetCount() const { return _files.size(); }

    // The text of a manifest asset ("assetbundlemanifest.manifest.json"):
    // every bundle with its direct dependencies.
    static std::string ManifestJson(
        const std::vector<std::pair<std::string, std::vector<std::string>>>& bundles);

private:
    std::string _bundleName;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> _files;
};

// What a bundle file holds, as `vorn bundle --list` prints it.
struct AssetBundleListing {
    struct Entry {
        std::string path;
        std::string kind;
        std::uint64_t size = 0;
        bool present = false;  // false: the table names an entry the archive lacks
    };
    std::string name;
    std::vector<Entry> entries;  // assets, then scenes, in table order
};

// Opens a bundle file and reads its table; raises what opening a bundle raises.
AssetBundleListing ListAssetBundle(const std::string& path);

}  // namespace Engine
