// The bundle builder: what it writes for a content folder, and the build
// files and trees it refuses.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "AssetFixture.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetBundleManifest.h"
#include "engine/content/AssetBundleWriter.h"

using namespace VornTest;
using namespace Vorn::Framework::Asset;

namespace {

// Turns the bytes into a string, so that a test can search a written file for a piece of text.
std::string Read(const fs::path& path) {
    auto bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

TEST(BundleBuilder, TheStoreHoldsBundlesMapsAndAManifestWithReferenceDependencies) {
    const auto& store = StoreContent::Get();
    std::map<std::string, BundleBuilder::Bundle> byName;
    for (const auto& bundle : store.report.bundles)
        byName[bundle.name] = bundle;
    // The size has to be checked before the lookups below, because operator[] adds an empty bundle
    // for a name it does not find. A bundle added to the content tree changes this number and the
    // manifest's count further down.
    EXPECT_EQ(byName.size(), 14u);
    EXPECT_EQ(byName["ui/prefabs"].dependencies, std::vector<std::string>{"ui/icons"})
        << "from {\"asset\": ...}";
    EXPECT_EQ(byName["ui/prefabs"].atlases, std::vector<std::string>{"ui/atlas"})
        << "from {\"atlas\": ...}";
    // Only direct dependencies are listed: chain/a names chain/b but not chain/c, which it reaches
    // through chain/b. A loader that needs the full set has to follow the chain itself.
    EXPECT_EQ(byName["chain/a"].dependencies, std::vector<std::string>{"chain/b"});
    EXPECT_EQ(byName["chain/b"].dependencies, std::vector<std::string>{"chain/c"});
    // The report names assets with their file extensions, while the map checked below has
    // "UI/Icons/gold" without one.
    EXPECT_EQ(byName["texts"].assets,
              (std::vector<std::string>{"Texts/hello.txt", "Texts/second.txt", "Texts/third.txt"}));
    EXPECT_EQ(store.report.warnings, std::vector<std::string>{});

    auto listing = Engine::ListAssetBundle((store.bundles / "ui" / "atlas").string());
    EXPECT_EQ(listing.name, "ui/atlas");
    // ASSERT rather than EXPECT, because the next lines index both entries and would read past the
    // end of a shorter list.
    ASSERT_EQ(listing.entries.size(), 2u);
    EXPECT_EQ(listing.entries[0].path, "UI/Atlas/Main.atlas.json");
    EXPECT_EQ(listing.entries[0].kind, "sprite atlas");
    EXPECT_EQ(listing.entries[1].kind, "image");
    EXPECT_TRUE(listing.entries[1].present);

    // The main bundle carries the platform's name and holds the manifest, which repeats the names
    // and dependencies of the report in the form read at run time.
    auto main = Engine::AssetBundle::LoadFromFile((store.bundles / "Android").string());
    ASSERT_TRUE(main);
    auto manifest = main->LoadAsset<Engine::AssetBundleManifest>("assetbundlemanifest");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->GetAllAssetBundles().size(), 14u);
    EXPECT_EQ(manifest->GetDirectDependencies("chain/a"), std::vector<std::string>{"chain/b"});
    main->Unload(true);

    std::string map = Read(store.bundles / "assetMapName.xml");
    // The search text includes the line break and the indentation, so a change to the layout of
    // the map breaks this check even when its content stays right.
    EXPECT_NE(map.find("<Asset path=\"UI/Icons/gold\">\n    <Bundle>ui/icons</Bundle>"),
              std::string::npos)
        << map;
    std::vector<AssetMapEntry> atlasEntries;
    auto atlasBytes = ReadFile(store.bundles / "bundle2Atlas.xml");
    // Reads the second map with the same parser as other maps. Here the path field of an entry is
    // a bundle name and its names are the atlas bundles it uses, so only ui/prefabs has an entry.
    AssetBundleUtils::ReadMap(atlasBytes, "atlas map",
                              [&](AssetMapEntry e) { atlasEntries.push_back(std::move(e)); });
    ASSERT_EQ(atlasEntries.size(), 1u);
    EXPECT_EQ(atlasEntries[0].path, "ui/prefabs");
    EXPECT_EQ(atlasEntries[0].names, std::vector<std::string>{"ui/atlas"});
}

// Builds the same tree into another folder and compares the files byte for byte. Nothing that
// varies between runs, such as a time, the output path or an unordered walk of folders, may
// therefore reach the output.
TEST(BundleBuilder, TheSameInputGivesTheSameBytes) {
    const auto& store = StoreContent::Get();
    fs::path again = ScratchFolder("asset-store-again");
    BundleBuilder::Build(store.tree.string(), again.string());
    for (const char* file :
         {"texts", "Android", "ui/prefabs", "assetMapName.xml", "bundle2Atlas.xml"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadFile(again / file), ReadFile(store.bundles / file));
    }
}

TEST(BundleBuilder, BadBuildFilesAndAmbiguousTreesAreRefused) {
    struct Case {
        const char* name;
        // An empty string means that no file is written at all, which is a different failure from
        // a file with broken content.
        std::string buildFile;
        std::vector<std::pair<std::string, std::string>> files;
        // Only looked for inside the exception's text, so a message may carry more around it, such
        // as a full path.
        std::string error;
    };
    // Two rows need a second look. The name "Android" counts as used twice because the main bundle
    // already takes it. The texture "../B/m.png" is resolved from the folder of the atlas file,
    // giving B/m.png, which another bundle owns; an atlas and its texture have to be in one
    // bundle.
    const Case cases[] = {
        {"no build file", "", {}, "Could not find file"},
        {"not json", "{", {}, "bundles.json: not valid JSON"},
        {"no bundles", "{}", {}, "bundles.json: \"bundles\" must be an array"},
        {"bundle without name",
         R"({"bundles": [{}]})",
         {},
         "bundles.json: each bundle needs a \"name\""},
        {"name climbing out",
         R"({"bundles": [{"name": "../x"}]})",
         {},
         "bundles.json: the bundle name '../x' is not a plain relative path"},
        {"name of the main bundle",
         R"({"bundles": [{"name": "Android"}]})",
         {},
         "bundles.json: the bundle name 'Android' is used twice"},
        {"missing folder",
         R"({"bundles": [{"name": "a", "folders": ["Nope"]}]})",
         {},
         "bundles.json: 'a': there is no folder 'Nope'"},
        {"unknown dependency",
         R"({"bundles": [{"name": "a", "dependencies": ["b"]}]})",
         {},
         "bundles.json: 'a' depends on the unknown bundle 'b'"},
        {"two assets of one name and kind",
         R"({"bundles": [{"name": "a", "folders": ["A"]}]})",
         {{"A/x/icon.txt", "1"}, {"A/y/icon.txt", "2"}},
         "the bundle 'a' holds two text assets named 'icon': A/x/icon.txt and A/y/icon.txt"},
        {"atlas texture in another bundle",
         R"({"bundles": [{"name": "a", "folders": ["A"]}, {"name": "b", "folders": ["B"]}]})",
         {{"A/m.atlas.json", R"({"texture": "../B/m.png", "sprites": []})"}, {"B/m.png", "png"}},
         "A/m.atlas.json: its texture B/m.png is in the bundle 'b', not in 'a'"},
        {"prefab not json",
         R"({"bundles": [{"name": "a", "folders": ["A"]}]})",
         {{"A/p.prefab.json", "{"}},
         "A/p.prefab.json: not valid JSON"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // All rows use the same folder name and rely on getting it empty. Files left from an
        // earlier row, such as the two icon.txt files under A, would otherwise stop a later row
        // with the wrong error.
        fs::path source = ScratchFolder("asset-builder-case");
        if (!row.buildFile.empty())
            WriteText(source / "bundles.json", row.buildFile);
        for (const auto& [path, text] : row.files)
            WriteText(source / path, text);
        try {
            BundleBuilder::Build(source.string(), (source / "out").string());
            // Records a failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "built";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(row.error), std::string::npos) << e.what();
        }
    }
}

// The bundle builder takes its folders as vorn pack does: links inside stand
// for what they lead to, links out and odd files stop the build.
TEST(BundleBuilder, LinksOutOfTheFolderAndFifosAreRefused) {
    struct Case {
        const char* name;
        // Runs after a valid build file and a valid asset are in place, so the planted entry is
        // the one thing the builder can object to.
        std::function<void(const fs::path&)> plant;
        std::string error;
    };
    const Case cases[] = {
        {"link to a file outside",
         [](const fs::path& source) {
             // The target lies next to the src folder: outside the tree being built, yet still
             // inside the scratch folder. This is why the source is a subfolder here.
             WriteText(source.parent_path() / "secret.txt", "secret");
             fs::create_symlink(source.parent_path() / "secret.txt", source / "A/evil.txt");
         },
         "A/evil.txt' links to '"},
        {"FIFO",
         [](const fs::path& source) {
             // ASSERT_EQ returns from the lambda only, so a failed mkfifo marks the test as failed
             // but the build below still runs. Opening a FIFO for reading blocks until a writer
             // appears, so the builder has to tell it by its file type before it opens it.
             ASSERT_EQ(::mkfifo((source / "A/pipe.txt").c_str(), 0600), 0);
         },
         "A/pipe.txt' is a FIFO, neither a file nor a folder."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        fs::path source = ScratchFolder("asset-builder-links") / "src";
        WriteText(source / "bundles.json", R"({"bundles": [{"name": "a", "folders": ["A"]}]})");
        WriteText(source / "A/ok.txt", "ok");
        row.plant(source);
        // Only IOException is caught. Any other exception type leaves the test and fails it, so
        // the kind of error is checked together with its text.
        try {
            BundleBuilder::Build(source.string(), (source.parent_path() / "out").string());
            ADD_FAILURE() << "built";
        } catch (const Vorn::IOException& e) {
            EXPECT_NE(std::string(e.what()).find(row.error), std::string::npos) << e.what();
        }
    }
    fs::path source = ScratchFolder("asset-builder-inside") / "src";
    WriteText(source / "bundles.json", R"({"bundles": [{"name": "a", "folders": ["A"]}]})");
    WriteText(source / "B/shared.txt", "shared");
    // Creating a link does not create the folders above it, and so far only B has been written, so
    // A has to be made first.
    fs::create_directories(source / "A");
    // The relative target is resolved from the link's own folder, which leads to src/B/shared.txt
    // and stays inside the source. B is in no bundle, yet its file is packed through the link,
    // under the path of the link.
    fs::create_symlink("../B/shared.txt", source / "A/alias.txt");
    BundleBuilder::Build(source.string(), (source.parent_path() / "out").string());
    auto bundle = Engine::AssetBundle::LoadFromFile((source.parent_path() / "out/a").string());
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->Contains("A/alias.txt"));
    bundle->Unload(true);
}

TEST(BundleBuilder, ReferencesToNothingAreWarnedAbout) {
    fs::path source = ScratchFolder("asset-builder-warnings");
    WriteText(source / "bundles.json",
              R"({"bundles": [{"name": "a", "folders": ["A"]}], "keepExtensions": true})");
    // The prefab names an asset and an atlas that no bundle holds. Unlike an unknown name in
    // "dependencies", which stops the build, such references each give a warning and the build
    // goes on. For the atlas reference only the atlas is named, not the sprite asked of it.
    WriteText(
        source / "A/p.prefab.json",
        R"({"components": [{"type": "X", "fields": {"i": {"asset": "Nowhere/x"}, "s": {"atlas": "None", "sprite": "q"}}}]})");
    auto report = BundleBuilder::Build(source.string(), (source / "out").string());
    EXPECT_EQ(report.warnings,
              (std::vector<std::string>{
                  "A/p.prefab.json names the asset 'Nowhere/x', which is in no bundle",
                  "A/p.prefab.json names the sprite atlas 'None', which is in no bundle"}));
    // With keepExtensions the map path is the whole file path, so a load at run time would have to
    // use the extension too.
    EXPECT_NE(Read(source / "out" / "assetMapName.xml").find("path=\"A/p.prefab.json\""),
              std::string::npos)
        << "keepExtensions keeps them in the map";
}
