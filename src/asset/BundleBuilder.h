#pragma once

#include <string>
#include <vector>

namespace Vorn::Framework::Asset {

// Builds the bundle store that AssetBundleLoader reads ("Bundles/Android/"):
// one bundle per entry of the source folder's build file "bundles.json", the
// main bundle with the build manifest, "assetMapName.xml" and
// "bundle2Atlas.xml" (docs/formats/bundle-store.md). Dependencies come from
// what prefabs and scenes name: an asset of another bundle makes a manifest
// dependency, a sprite atlas of another bundle an atlas dependency.
// `vorn bundle` and the tests use it. Any thread; one build per output folder.
class BundleBuilder {
public:
    static constexpr const char* BUILD_FILE = "bundles.json";

    struct Bundle {
        std::string name;
        std::vector<std::string> assets;        // paths in the source folder
        std::vector<std::string> dependencies;  // manifest, in name order
        std::vector<std::string> atlases;       // bundle2Atlas, in name order
    };
    struct Report {
        std::vector<Bundle> bundles;  // in name order
        std::string mainBundle;
        std::vector<std::string> warnings;
    };

    // Raises FormatException for a bad build file and a content tree the
    // loader could not read unambiguously (two assets of one name and kind in
    // a bundle, an atlas whose texture is in another bundle); IOException when
    // writing fails.
    static Report Build(const std::string& sourceFolder, const std::string& outputFolder);
};

}  // namespace Vorn::Framework::Asset
