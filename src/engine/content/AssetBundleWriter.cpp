/*
 * Gathers content files in memory and writes them as one ZIP, the table of contents first and the
 * files after it. Add validates a path and keeps the order of calls; Write takes both the table
 * and the entries from that one list, so they name the same paths. Write changes nothing in the
 * writer. ManifestJson is separate and produces the text that AssetBundleManifest::Parse reads.
 */
#include "engine/content/AssetBundleWriter.h"

#include <filesystem>

#include "base/Exceptions.h"
#include "base/RelativePath.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetReader.h"
#include "engine/content/ContentArchive.h"
#include "engine/content/ContentJson.h"
#include "engine/content/ZipWriter.h"

namespace Engine {

AssetBundleWriter::AssetBundleWriter(std::string bundleName) : _bundleName(std::move(bundleName)) {
    if (_bundleName.empty())
        throw Vorn::ArgumentException("A bundle needs a name.", "bundleName");
}

void AssetBundleWriter::Add(const std::string& assetPath, std::vector<std::uint8_t> bytes) {
    if (!Vorn::RelativePath::IsNormal(assetPath)) {
        throw Vorn::ArgumentException("'" + assetPath + "' is not a plain relative path.",
                                      "assetPath");
    }
    // Both checks come before the bytes are moved in, so a refused file leaves the list as it was.
    for (const auto& [path, _] : _files) {
        if (path == assetPath)
            throw Vorn::ArgumentException("'" + assetPath + "' is added twice.", "assetPath");
    }
    _files.emplace_back(assetPath, std::move(bytes));
}

void AssetBundleWriter::Write(const std::string& outputPath) const {
    std::filesystem::path parent = std::filesystem::path(outputPath).parent_path();
    std::error_code error;
    // A bare file name has no parent, so no folder is made and the error stays clear. The
    // error_code overload lets a failure be raised as IOException below; a folder that exists
    // already is no error.
    if (!parent.empty())
        std::filesystem::create_directories(parent, error);
    if (error)
        throw Vorn::IOException("Cannot create the folder '" + parent.string() +
                                "': " + error.message() + ".");
    ContentJson::Json assets = ContentJson::Json::array();
    for (const auto& [path, _] : _files)
        assets.push_back(path);
    ContentJson::Json toc{{"format", 1}, {"name", _bundleName}, {"assets", std::move(assets)}};
    ZipWriter zip(outputPath);
    zip.Add(AssetBundle::TOC_ENTRY, toc.dump(2) + "\n");
    for (const auto& [path, bytes] : _files) {
        // Raw textures are a kind of their own, so they are not exempted as images are.
        AssetKind kind = ClassifyAssetPath(path).kind;
        // Images are compressed already; deflating them again only costs time.
        zip.Add(AssetBundle::ASSET_PREFIX + path, bytes, kind != AssetKind::Image);
    }
    zip.Close();
}

std::string AssetBundleWriter::ManifestJson(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& bundles) {
    ContentJson::Json list = ContentJson::Json::array();
    for (const auto& [name, dependencies] : bundles)
        list.push_back({{"name", name}, {"dependencies", dependencies}});
    // The format number and key names must stay in step with AssetBundleManifest::Parse, which
    // also refuses empty or repeated bundle names; neither is checked here.
    return ContentJson::Json{{"format", 1}, {"bundles", std::move(list)}}.dump(2) + "\n";
}

}  // namespace Engine
