/*
 * Packs a source folder into asset bundles, a main bundle with the manifest, and two XML maps, as
 * its JSON build file directs. Build first assigns every listed file to one bundle, then checks
 * names and follows the references inside prefabs, scenes and atlases to complete the
 * dependencies. Output starts after these checks, so a source folder they reject leaves no
 * half-written result. Structural errors raise exceptions, while references that lead nowhere
 * become warnings in the report. Sorted maps carry the data between the steps, which makes the
 * order of bundles and assets independent of the order in the build file.
 */
#include "asset/BundleBuilder.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "asset/AssetBundleUtils.h"
#include "base/Exceptions.h"
#include "base/RelativePath.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/content/AssetReader.h"
#include "filesystem/FolderListing.h"

namespace Vorn::Framework::Asset {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

FormatException BuildError(const std::string& why) {
    return FormatException(std::string(BundleBuilder::BUILD_FILE) + ": " + why);
}

// An empty file gives an empty vector; a file that cannot be opened raises.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw IOException("Cannot read '" + path.string() + "'.");
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct BundleSpec {
    std::string name;
    std::vector<std::string> folders;
    std::vector<std::string> dependencies;
};

// The initial values stand for keys the build file leaves out.
struct Settings {
    std::vector<BundleSpec> bundles;
    std::string mainBundle = AssetBundleUtils::MAIN_BUNDLE_NAME;
    bool keepExtensions = false;
};

// Reads and checks the whole build file before any asset is touched. Optional keys may be absent,
// but a value of the wrong kind raises and never falls back to the default.
Settings ReadBuildFile(const fs::path& sourceFolder) {
    fs::path file = sourceFolder / BundleBuilder::BUILD_FILE;
    if (!fs::is_regular_file(file))
        throw FileNotFoundException("Could not find file '" + file.string() + "'.");
    auto bytes = ReadBytes(file);
    Json root;
    try {
        root = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& e) {
        throw BuildError(std::string("not valid JSON (") + e.what() + ")");
    }
    if (!root.is_object())
        throw BuildError("the build file must be a JSON object");
    Settings settings;
    if (root.contains("mainBundle")) {
        if (!root["mainBundle"].is_string())
            throw BuildError("\"mainBundle\" must be a string");
        settings.mainBundle = root["mainBundle"];
    }
    if (root.contains("keepExtensions")) {
        if (!root["keepExtensions"].is_boolean())
            throw BuildError("\"keepExtensions\" must be true or false");
        settings.keepExtensions = root["keepExtensions"];
    }
    // The array is required but may be empty; the build then writes a main bundle and maps without
    // entries.
    if (!root.contains("bundles") || !root["bundles"].is_array())
        throw BuildError("\"bundles\" must be an array");
    // Bundle names become file names in the output folder. The set starts with the three names the
    // builder writes itself, so a bundle named like one of them is refused as a duplicate and
    // cannot overwrite it.
    std::set<std::string> names{settings.mainBundle, AssetBundleUtils::ASSET_MAP_FILE,
                                AssetBundleUtils::ATLAS_MAP_FILE};
    for (const auto& entry : root["bundles"]) {
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) {
            throw BuildError("each bundle needs a \"name\"");
        }
        BundleSpec spec;
        spec.name = entry["name"];
        if (!RelativePath::IsNormal(spec.name))
            throw BuildError("the bundle name '" + spec.name + "' is not a plain relative path");
        if (!names.insert(spec.name).second)
            throw BuildError("the bundle name '" + spec.name + "' is used twice");
        // An absent key leaves the list empty, so a bundle may have no folders or no dependencies.
        auto strings = [&](const char* key, std::vector<std::string>& out) {
            if (!entry.contains(key))
                return;
            if (!entry[key].is_array())
                throw BuildError("'" + spec.name + "': \"" + key + "\" must be an array");
            for (const auto& item : entry[key]) {
                if (!item.is_string())
                    throw BuildError("'" + spec.name + "': \"" + key + "\" must hold strings");
                out.push_back(item);
            }
        };
        strings("folders", spec.folders);
        strings("dependencies", spec.dependencies);
        for (const auto& folder : spec.folders) {
            // This test has to come before the join below: with std::filesystem an absolute
            // right-hand path replaces the left one, and the folder would lie outside the source
            // folder.
            if (!RelativePath::IsNormal(folder))
                throw BuildError("'" + spec.name + "': the folder '" + folder +
                                 "' is not a plain relative path");
            if (!fs::is_directory(sourceFolder / folder))
                throw BuildError("'" + spec.name + "': there is no folder '" + folder + "'");
        }
        settings.bundles.push_back(std::move(spec));
    }
    // Dependencies are checked once all bundles are read, so a bundle may name one that stands
    // further down in the file.
    for (const auto& spec : settings.bundles) {
        for (const auto& dependency : spec.dependencies) {
            bool known =
                std::any_of(settings.bundles.begin(), settings.bundles.end(),
                            [&](const BundleSpec& other) { return other.name == dependency; });
            if (!known)
                throw BuildError("'" + spec.name + "' depends on the unknown bundle '" +
                                 dependency + "'");
        }
    }
    return settings;
}

// Every {"asset": ...} and {"atlas": ...} a prefab or scene file names, walked without recursion.
void CollectReferences(const Json& root, std::vector<std::string>& assets,
                       std::vector<std::string>& atlases) {
    // Pointers into root are stacked, so root must stay unchanged during the walk. The last child
    // pushed is visited first; references therefore do not come out in document order.
    std::vector<const Json*> stack{&root};
    while (!stack.empty()) {
        const Json* value = stack.back();
        stack.pop_back();
        if (value->is_object()) {
            if (auto it = value->find("asset"); it != value->end() && it->is_string())
                assets.push_back(*it);
            if (auto it = value->find("atlas"); it != value->end() && it->is_string())
                atlases.push_back(*it);
            // All children are pushed, also the strings just collected; those are neither object
            // nor array and drop out when popped.
            for (const auto& [key, child] : value->items())
                stack.push_back(&child);
        } else if (value->is_array()) {
            for (const auto& child : *value)
                stack.push_back(&child);
        }
    }
}

// Both maps share this shape: an Assets root, one element per entry with its key in the "path"
// attribute, and one child element per name. In the atlas map that attribute holds a bundle name.
void WriteMap(const fs::path& path, const char* entryElement, const char* childElement,
              const std::vector<std::pair<std::string, std::vector<std::string>>>& entries) {
    pugi::xml_document document;
    auto declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    auto assets = document.append_child("Assets");
    for (const auto& [key, names] : entries) {
        auto entry = assets.append_child(entryElement);
        entry.append_attribute("path") = key.c_str();
        for (const auto& name : names)
            entry.append_child(childElement).text() = name.c_str();
    }
    if (!document.save_file(path.c_str(), "  "))
        throw IOException("Cannot write '" + path.string() + "'.");
}

}  // namespace

BundleBuilder::Report BundleBuilder::Build(const std::string& sourceFolderText,
                                           const std::string& outputFolderText) {
    fs::path sourceFolder(sourceFolderText), outputFolder(outputFolderText);
    Settings settings = ReadBuildFile(sourceFolder);
    Report report;
    report.mainBundle = settings.mainBundle;

    // Each file goes to the bundle with the longest folder around it.
    std::map<std::string, std::string> bundleOf;  // asset path -> bundle
    // Length of the folder text that won the file so far, kept beside bundleOf to compare later
    // candidates.
    std::map<std::string, std::size_t> folderDepth;
    for (const auto& spec : settings.bundles) {
        for (const auto& folder : spec.folders) {
            for (const auto& item : Core::FileSystem::FolderListing::List(
                     sourceFolder, sourceFolder / folder, folder)) {
                if (item.directory)
                    continue;
                const std::string& path = item.name;
                if (path == BUILD_FILE)
                    continue;
                // With the folders "UI" (length 2) and "UI/Atlas" (length 8), the file
                // "UI/Atlas/a.png" goes to the second one in either order, since 8 replaces 2 but
                // 2 does not replace 8. On equal length the bundle listed first keeps the file.
                auto known = folderDepth.find(path);
                if (known != folderDepth.end() && known->second >= folder.size())
                    continue;
                bundleOf[path] = spec.name;
                folderDepth[path] = folder.size();
            }
        }
    }

    std::map<std::string, Bundle> bundles;
    // Entries are made from the specs and not from the files, so a bundle without files is still
    // written and listed in the manifest.
    for (const auto& spec : settings.bundles) {
        Bundle& bundle = bundles[spec.name];
        bundle.name = spec.name;
        bundle.dependencies = spec.dependencies;
    }
    for (const auto& [path, name] : bundleOf)
        bundles[name].assets.push_back(path);

    // Lookups for references: by path and by path without extension; atlases by tag.
    std::map<std::string, std::vector<std::string>> byStem;
    std::map<std::string, std::vector<std::string>> atlasByTag;
    // The walk goes in path order, so the first entry of each list is the smallest path. The
    // reference lookups below rely on this for a repeatable choice.
    for (const auto& [path, name] : bundleOf) {
        auto file = Engine::ClassifyAssetPath(path);
        byStem[file.stem].push_back(path);
        if (file.kind == Engine::AssetKind::Atlas)
            atlasByTag[file.name].push_back(path);
    }

    for (auto& [name, bundle] : bundles) {
        // Names the loader asks a bundle for must pick one asset per kind.
        std::map<std::pair<std::string, Engine::AssetKind>, std::string> names;
        // Starts from the declared dependencies, and those found through references are added; the
        // set drops duplicates.
        std::set<std::string> dependencies(bundle.dependencies.begin(), bundle.dependencies.end());
        std::set<std::string> atlases;
        for (const auto& path : bundle.assets) {
            auto file = Engine::ClassifyAssetPath(path);
            auto key = std::make_pair(Engine::ToLowerAscii(file.name), file.kind);
            auto [it, fresh] = names.emplace(key, path);
            if (!fresh) {
                throw FormatException("the bundle '" + name + "' holds two " +
                                      Engine::ToString(file.kind) + " assets named '" + file.name +
                                      "': " + it->second + " and " + path);
            }
            // Just these three kinds are opened here to look for references; the others are packed
            // as they are.
            if (file.kind != Engine::AssetKind::Prefab && file.kind != Engine::AssetKind::Scene &&
                file.kind != Engine::AssetKind::Atlas) {
                continue;
            }
            Json json;
            try {
                auto bytes = ReadBytes(sourceFolder / path);
                json = Json::parse(bytes.begin(), bytes.end());
            } catch (const Json::exception& e) {
                throw FormatException(path + ": not valid JSON (" + e.what() + ")");
            }
            if (file.kind == Engine::AssetKind::Atlas) {
                // A root of another kind, a missing key and a value that is no string all end as
                // the empty text, which the test below rejects.
                std::string texture =
                    json.is_object() && json.contains("texture") && json["texture"].is_string()
                        ? json["texture"].get<std::string>()
                        : "";
                auto texturePath = RelativePath::Resolve(path, texture);
                // The order matters: texturePath is tested before it is dereferenced, and count
                // runs before bundleOf is indexed, because operator[] would insert an empty bundle
                // name for an unknown path.
                if (texture.empty() || !texturePath || !bundleOf.count(*texturePath)) {
                    throw FormatException(path + ": its texture '" + texture +
                                          "' is not in any bundle");
                }
                // A texture in another bundle is an error here and is not turned into a
                // dependency: an atlas and its texture must be packed together.
                if (bundleOf[*texturePath] != name) {
                    throw FormatException(path + ": its texture " + *texturePath +
                                          " is in the bundle '" + bundleOf[*texturePath] +
                                          "', not in '" + name + "'");
                }
                continue;
            }
            std::vector<std::string> assetRefs, atlasRefs;
            CollectReferences(json, assetRefs, atlasRefs);
            for (const auto& reference : assetRefs) {
                std::string target;
                // Tried in turn: the exact path, the reference with its extension cut, then the
                // text as written taken as a path without extension. The exact path wins, so a
                // full reference is not redirected to a neighbour that differs in extension alone.
                if (bundleOf.count(reference)) {
                    target = reference;
                } else if (auto it = byStem.find(Engine::ClassifyAssetPath(reference).stem);
                           it != byStem.end()) {
                    target = it->second.front();
                } else if (auto exact = byStem.find(reference); exact != byStem.end()) {
                    target = exact->second.front();
                }
                // Unlike an atlas texture, an unresolved reference does not stop the build, and it
                // adds no dependency.
                if (target.empty()) {
                    report.warnings.push_back(path + " names the asset '" + reference +
                                              "', which is in no bundle");
                    continue;
                }
                if (bundleOf[target] != name)
                    dependencies.insert(bundleOf[target]);
            }
            // An atlas is named by its tag, not by a path. Its bundle goes into a set of its own
            // and so into the atlas map, not into the manifest's dependencies by this route.
            for (const auto& tag : atlasRefs) {
                auto it = atlasByTag.find(tag);
                if (it == atlasByTag.end()) {
                    report.warnings.push_back(path + " names the sprite atlas '" + tag +
                                              "', which is in no bundle");
                    continue;
                }
                if (it->second.size() > 1) {
                    report.warnings.push_back("the sprite atlas '" + tag +
                                              "' is in more than one place; " + it->second.front() +
                                              " is used");
                }
                // An atlas in the same bundle needs no entry, as it is there whenever the bundle
                // is.
                if (bundleOf[it->second.front()] != name)
                    atlases.insert(bundleOf[it->second.front()]);
            }
        }
        // The sets hand back sorted names without duplicates.
        bundle.dependencies.assign(dependencies.begin(), dependencies.end());
        bundle.atlases.assign(atlases.begin(), atlases.end());
    }

    std::error_code error;
    // A folder that already exists sets no error, so a build can write into an earlier output
    // folder.
    fs::create_directories(outputFolder, error);
    if (error)
        throw IOException("Cannot create the folder '" + outputFolder.string() +
                          "': " + error.message() + ".");
    std::vector<std::pair<std::string, std::vector<std::string>>> manifest, assetMap, atlasMap;
    for (const auto& [name, bundle] : bundles) {
        Engine::AssetBundleWriter writer(name);
        for (const auto& path : bundle.assets)
            writer.Add(path, ReadBytes(sourceFolder / path));
        writer.Write((outputFolder / name).string());
        // The manifest lists every bundle, also one without dependencies; the atlas map lists just
        // those that need atlases from elsewhere.
        manifest.emplace_back(name, bundle.dependencies);
        if (!bundle.atlases.empty())
            atlasMap.emplace_back(name, bundle.atlases);
        report.bundles.push_back(bundle);
    }
    std::map<std::string, std::vector<std::string>> requestPaths;
    for (const auto& [path, name] : bundleOf) {
        // The key must have the form in which assets are requested. Without keepExtensions,
        // "UI/a.png" and "UI/a.prefab" share the key "UI/a", and the search below enters their
        // common bundle once.
        std::string key = settings.keepExtensions ? path : Engine::ClassifyAssetPath(path).stem;
        auto& list = requestPaths[key];
        if (std::find(list.begin(), list.end(), name) == list.end())
            list.push_back(name);
        if (list.size() == 2) {
            report.warnings.push_back("the path '" + key + "' is in the bundles '" + list[0] +
                                      "' and '" + list[1] + "'; the loader uses '" + list[0] + "'");
        }
    }
    assetMap.assign(requestPaths.begin(), requestPaths.end());

    // The main bundle holds a single asset, the manifest text. It can be built only now, when the
    // dependencies of all bundles are complete.
    Engine::AssetBundleWriter main(settings.mainBundle);
    std::string manifestText = Engine::AssetBundleWriter::ManifestJson(manifest);
    main.Add(std::string(AssetBundleUtils::MANIFEST_ASSET_NAME) + ".manifest.json",
             std::vector<std::uint8_t>(manifestText.begin(), manifestText.end()));
    main.Write((outputFolder / settings.mainBundle).string());
    WriteMap(outputFolder / AssetBundleUtils::ASSET_MAP_FILE, "Asset", "Bundle", assetMap);
    // Entries run from a bundle to the bundles that hold its atlases, so both the key and the
    // child names are bundle names.
    WriteMap(outputFolder / AssetBundleUtils::ATLAS_MAP_FILE, "Bundle", "Atlas", atlasMap);
    return report;
}

}  // namespace Vorn::Framework::Asset
