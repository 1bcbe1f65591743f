// Asset bundles: opening, unloading, the manifest, and bundles that are
// damaged in the ways outside files can be.

#include <gtest/gtest.h>

#include "ContentFixture.h"
#include "engine/content/AssetBundleManifest.h"
#include "engine/content/TextAsset.h"
#include "engine/content/Texture2D.h"

using namespace Engine;
using namespace VornTest;

namespace {

// Adds bundle building and text reading to the content fixture. Tests write real bundle files into
// a scratch folder and open them through the engine, stepping the player when an asynchronous load
// should finish.
class AssetBundleTest : public ContentTest {
protected:
    // Each test passes its own name, which keeps its files apart from those of the others.
    fs::path Scratch(const std::string& name) { return ScratchFolder("engine-bundle-" + name); }

    // A bundle "small" with two texts, written by the writer.
    fs::path SmallBundle(const fs::path& folder, const std::string& name = "small") {
        // The one name goes into the bundle as well as onto the file, and it is the name inside
        // that counts when a second bundle is loaded.
        AssetBundleWriter writer(name);
        writer.Add("Texts/one.txt", {'1'});
        writer.Add("Texts/two.txt", {'2'});
        fs::path path = folder / name;
        writer.Write(path.string());
        return path;
    }

    // Null and objects that are no TextAsset give "(none)", so a failed load shows up as a plain
    // mismatch instead of a crash.
    static std::string Text(const std::shared_ptr<Object>& object) {
        auto text = std::dynamic_pointer_cast<TextAsset>(object);
        return text ? text->text() : "(none)";
    }
};

}  // namespace

TEST_F(AssetBundleTest, OpensSynchronouslyAndAsynchronously) {
    auto folder = Scratch("open");
    auto path = SmallBundle(folder);
    auto bundle = AssetBundle::LoadFromFile(path.string());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleName(), "small");
    EXPECT_EQ(bundle->GetAllAssetNames(),
              (std::vector<std::string>{"Texts/one.txt", "Texts/two.txt"}));
    EXPECT_FALSE(bundle->isStreamedSceneAssetBundle());
    // Needed before the second load: while this bundle is open, another of the same name is
    // refused.
    bundle->Unload(true);
    EXPECT_TRUE(Object::IsNull(bundle));

    auto request = AssetBundle::LoadFromFileAsync(path.string());
    // An asynchronous load is not finished when the call returns; the player's next step completes
    // it.
    EXPECT_FALSE(request->isDone());
    player->Step(0.02f);
    ASSERT_TRUE(request->isDone());
    ASSERT_TRUE(request->assetBundle());
    // The short name "one" finds "Texts/one.txt": folder and extension can be left out.
    EXPECT_EQ(Text(request->assetBundle()->LoadAsset("one")), "1");
}

TEST_F(AssetBundleTest, ReadingAPendingBundleCompletesItAtOnce) {
    auto path = SmallBundle(Scratch("pending"));
    auto request = AssetBundle::LoadFromFileAsync(path.string());
    // No player step comes before this: asking a pending request for its result finishes it on the
    // spot. The asset request below behaves the same way.
    auto bundle = request->assetBundle();
    EXPECT_TRUE(request->isDone());
    ASSERT_TRUE(bundle);
    auto assetRequest = bundle->LoadAssetAsync("two");
    EXPECT_EQ(Text(assetRequest->asset()), "2");
    EXPECT_TRUE(assetRequest->isDone());
}

TEST_F(AssetBundleTest, LoadsOneAssetOrAllAsynchronously) {
    auto bundle = AssetBundle::LoadFromFile(SmallBundle(Scratch("all")).string());
    // Three requests are pending at once, and a single step must finish them all, including the
    // one whose name does not exist.
    auto one = bundle->LoadAssetAsync("one", Type::Of<TextAsset>());
    auto all = bundle->LoadAllAssetsAsync(Type::Of<TextAsset>());
    auto none = bundle->LoadAssetAsync("three");
    player->Step(0.02f);
    ASSERT_TRUE(one->isDone() && all->isDone() && none->isDone());
    EXPECT_EQ(Text(one->asset()), "1");
    ASSERT_EQ(all->allAssets().size(), 2u);
    // Compares pointers: loading one asset and loading all of them must hand out the same object,
    // not two copies.
    EXPECT_EQ(all->allAssets()[0], one->asset()) << "one object per asset";
    EXPECT_EQ(none->asset(), nullptr);
    // This holds for names the bundle does not list. An asset that is listed but has no entry in
    // the archive does log an error.
    EXPECT_EQ(Errors(), std::vector<std::string>{}) << "a missing name is no error";
}

TEST_F(AssetBundleTest, ABundleOfALoadedNameIsRefused) {
    auto folder = Scratch("twice");
    auto path = SmallBundle(folder);
    // The copy has another path but the same name inside, so the refusal below cannot come from
    // comparing paths.
    fs::copy_file(path, folder / "copy");
    auto first = AssetBundle::LoadFromFile(path.string());
    ASSERT_TRUE(first);
    EXPECT_EQ(AssetBundle::LoadFromFile((folder / "copy").string()), nullptr);
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "The AssetBundle '" + (folder / "copy").string() +
                            "' can't be loaded because another AssetBundle with the same files "
                            "is already loaded."});
    // Unloading without destroying objects is enough to free the name.
    first->Unload(false);
    EXPECT_TRUE(AssetBundle::LoadFromFile((folder / "copy").string()))
        << "once unloaded it can be loaded again";
}

TEST_F(AssetBundleTest, UnloadingWithObjectsDestroysThemWithoutKeepsThem) {
    auto path = SmallBundle(Scratch("unload"));
    auto bundle = AssetBundle::LoadFromFile(path.string());
    auto one = bundle->LoadAsset("one");
    // With true, the loaded object is destroyed although the test still holds a pointer to it, so
    // IsNull must be asked rather than the pointer compared.
    bundle->Unload(true);
    EXPECT_TRUE(Object::IsNull(one));

    bundle = AssetBundle::LoadFromFile(path.string());
    one = bundle->LoadAsset("one");
    bundle->Unload(false);
    EXPECT_FALSE(Object::IsNull(one));
    EXPECT_EQ(Text(one), "1");
    // The bundle has two texts but only "one" was loaded, hence a count of 1.
    EXPECT_EQ(Resources::heldAssetCount(), 1u) << "kept until nothing holds it";
    // The weak pointer watches the object without keeping it alive. The test's own reference has
    // to go before the cleanup, or the object would still be in use.
    std::weak_ptr<Object> weak = one;
    one.reset();
    Resources::UnloadUnusedAssets();
    EXPECT_TRUE(weak.expired());
    // The bundle's C++ object can still be called after Unload; it returns null and logs why.
    EXPECT_EQ(bundle->LoadAsset("two"), nullptr);
    EXPECT_EQ(Errors().back(), "The AssetBundle '" + path.string() + "' has been unloaded.");
}

TEST_F(AssetBundleTest, UnloadCompletesPendingRequestsFirst) {
    auto bundle = AssetBundle::LoadFromFile(SmallBundle(Scratch("unload-pending")).string());
    auto request = bundle->LoadAssetAsync("one");
    bool completed = false;
    // The callback must see the asset alive, so the request has to complete before Unload destroys
    // the objects. The cast fits because LoadAssetAsync made this operation.
    request->AddCompleted([&](AsyncOperation& operation) {
        completed = true;
        EXPECT_EQ(Text(static_cast<AssetBundleRequest&>(operation).asset()), "1");
    });
    // The player is not stepped in this test, so Unload itself must finish the request.
    bundle->Unload(true);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(Object::IsNull(request->asset())) << "and its object went with the bundle";
}

TEST_F(AssetBundleTest, ABundleInsideTheAppPackageOpensByItsBangPath) {
    auto folder = Scratch("inner");
    auto tree = folder / "app";
    SmallBundle(tree / "assets" / "Bundles" / "Android");
    WritePackage(tree, folder / "app.zip");
    // What stands before the '!' is the package on disk, what follows is the entry inside it. The
    // entry path starts at "assets" because the tree folder is the package's root.
    auto bundle =
        AssetBundle::LoadFromFile((folder / "app.zip").string() + "!assets/Bundles/Android/small");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(Text(bundle->LoadAsset("two")), "2");
    // A package that exists but lacks the entry gives null as well.
    EXPECT_EQ(
        AssetBundle::LoadFromFile((folder / "app.zip").string() + "!assets/Bundles/Android/none"),
        nullptr);
}

// Each row makes one broken file and loads it both ways. Both loads must give null and the same
// error, while a good bundle opened beforehand keeps working.
TEST_F(AssetBundleTest, DamagedBundlesFailClearlyAndLeaveOthersUsable) {
    auto folder = Scratch("damaged");
    auto good = SmallBundle(folder, "good");
    // Kept in memory for the truncated row, whose function runs later, inside the loop, and reads
    // these bytes by reference.
    auto bytes = ReadFile(SmallBundle(folder, "whole"));

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string error;  // a part of the one error line
    };
    // The first row's function writes nothing, so its path never exists.
    const Case cases[] = {
        {"missing file", [](const fs::path&) {}, "Could not find file"},
        {"not a zip", [](const fs::path& p) { WriteText(p, "plain text"); },
         "is not a readable archive"},
        {"truncated",
         [&](const fs::path& p) {
             // A zip keeps its directory at the end, so the first half alone cannot be opened as
             // an archive.
             WriteFile(p, {bytes.begin(), bytes.begin() + bytes.size() / 2});
         },
         "is not a readable archive"},
        {"no table of contents",
         [](const fs::path& p) {
             // A sound archive, so the failure must come from the missing toc.json and not from
             // the zip.
             ZipWriter zip(p.string());
             zip.Add("assets/a.txt", std::string_view("a"));
             zip.Close();
         },
         "it has no table of contents"},
        {"table of contents not json",
         [](const fs::path& p) {
             // The JSON breaks off after the first member.
             ZipWriter zip(p.string());
             zip.Add("toc.json", std::string_view("{\"format\": 1,"));
             zip.Close();
         },
         "not valid JSON"},
        {"wrong format number",
         [](const fs::path& p) {
             ZipWriter zip(p.string());
             zip.Add("toc.json", std::string_view(R"({"format": 2, "name": "x", "assets": []})"));
             zip.Close();
         },
         "\"format\" must be 1"},
        {"path climbing out",
         [](const fs::path& p) {
             // The path would lead out of the assets folder. It is refused for its form, before
             // any asset is asked for.
             ZipWriter zip(p.string());
             zip.Add("toc.json",
                     std::string_view(R"({"format": 1, "name": "x", "assets": ["../a.txt"]})"));
             zip.Close();
         },
         "is not a plain relative path"},
        {"path with a drive letter",
         [](const fs::path& p) {
             ZipWriter zip(p.string());
             zip.Add("toc.json",
                     std::string_view(R"({"format": 1, "name": "x", "assets": ["C:a.txt"]})"));
             // The entry does exist under this name, so only the form of the path can be the
             // reason for the refusal.
             zip.Add("assets/C:a.txt", std::string_view("a"));
             zip.Close();
         },
         "the path 'C:a.txt' is not a plain relative path"},
        {"asset listed twice",
         [](const fs::path& p) {
             ZipWriter zip(p.string());
             zip.Add(
                 "toc.json",
                 std::string_view(R"({"format": 1, "name": "x", "assets": ["a.txt", "a.txt"]})"));
             zip.Close();
         },
         "is listed twice"},
    };
    auto goodBundle = AssetBundle::LoadFromFile(good.string());
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Without this, errors of earlier rows would be counted in the size check below.
        log->Clear();
        // The prefix keeps the broken files clear of "good" and "whole" in the same folder.
        fs::path path = folder / (std::string("case-") + row.name);
        row.make(path);
        EXPECT_EQ(AssetBundle::LoadFromFile(path.string()), nullptr);
        auto request = AssetBundle::LoadFromFileAsync(path.string());
        player->Step(0.02f);
        EXPECT_TRUE(request->isDone());
        EXPECT_EQ(request->assetBundle(), nullptr);
        auto errors = Errors();
        // One line for each of the two loads. This is an ASSERT because the lines below index into
        // the list.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find("Unable to open the AssetBundle '" + path.string() + "'"),
                  std::string::npos)
            << errors[0];
        EXPECT_NE(errors[0].find(row.error), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0], errors[1]) << "the same report synchronously and asynchronously";
        // Checked after each row, so a bad file that disturbs an open bundle is pinned to its
        // case.
        EXPECT_EQ(Text(goodBundle->LoadAsset("one")), "1");
    }
}

TEST_F(AssetBundleTest, DamagedAssetsFailAloneInsideAGoodBundle) {
    auto folder = Scratch("damaged-assets");
    fs::path path = folder / "mixed";
    {
        // The block ends the writer's life before the bundle is opened.
        ZipWriter zip(path.string());
        // "absent.txt" is listed but gets no entry below. The bundle opens all the same, and the
        // gap is reported when the asset is asked for.
        zip.Add("toc.json", std::string_view(R"({"format": 1, "name": "mixed",
            "assets": ["ok.txt", "absent.txt", "bad.png", "bad.vtex", "bad.atlas.json", "bad.prefab.json"]})"));
        zip.Add("assets/ok.txt", std::string_view("fine"));
        zip.Add("assets/bad.png", std::string_view("not a png at all"));
        zip.Add("assets/bad.vtex", std::string_view("VTEX but short"));
        zip.Add("assets/bad.atlas.json",
                std::string_view(R"({"texture": "nothing.png", "sprites": []})"));
        zip.Add("assets/bad.prefab.json", std::string_view("[1, 2"));
        zip.Close();
    }
    auto bundle = AssetBundle::LoadFromFile(path.string());
    ASSERT_TRUE(bundle);
    struct Case {
        const char* name;
        std::string error;
    };
    // The damaged assets share the stem "bad", so their extensions tell them apart; "absent" can
    // go without.
    const Case cases[] = {
        {"absent", "has no entry 'assets/absent.txt'"},
        {"bad.png", "the AssetBundle 'mixed': bad.png: not a readable image"},
        {"bad.vtex", "bad.vtex: not a raw texture file: it is shorter than its header"},
        {"bad.atlas.json", "bad.atlas.json: its texture 'nothing.png' is missing"},
        {"bad.prefab.json", "bad.prefab.json: not valid JSON"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each asset is asked for twice, and with the log cleared in between each attempt must
        // report its own single error: a failed load is not silently remembered.
        for (bool async : {false, true}) {
            log->Clear();
            std::shared_ptr<Object> asset;
            if (async) {
                auto request = bundle->LoadAssetAsync(row.name);
                player->Step(0.02f);
                asset = request->asset();
            } else {
                asset = bundle->LoadAsset(row.name);
            }
            EXPECT_EQ(asset, nullptr);
            auto errors = Errors();
            ASSERT_EQ(errors.size(), 1u) << (async ? "async" : "sync");
            EXPECT_NE(errors[0].find(row.error), std::string::npos) << errors[0];
        }
    }
    // The sound text still loads after all the failures around it.
    EXPECT_EQ(Text(bundle->LoadAsset("ok")), "fine");
}

TEST_F(AssetBundleTest, ACorruptedEntryIsCaughtByItsChecksum) {
    auto folder = Scratch("crc");
    fs::path path = folder / "crc";
    AssetBundleWriter writer("crc");
    // A long run of one letter gives the entry data to compress.
    std::string text(4096, 'x');
    writer.Add("big.bytes", std::vector<std::uint8_t>(text.begin(), text.end()));
    writer.Write(path.string());
    // Flip a byte inside the entry's compressed data.
    auto bytes = ReadFile(path);
    std::string raw(bytes.begin(), bytes.end());
    // A zip names an entry just before its data and again in the directory at the end. The first
    // match is therefore the one with the data behind it.
    auto header = raw.find("assets/big.bytes");
    ASSERT_NE(header, std::string::npos);
    // Steps over the name and 4 bytes further. XOR with a non-zero value is certain to change the
    // byte.
    bytes[header + std::string("assets/big.bytes").size() + 4] ^= 0x55;
    WriteFile(path, bytes);
    auto bundle = AssetBundle::LoadFromFile(path.string());
    // Opening succeeds because the damage is noticed only when the entry itself is read.
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->LoadAsset("big"), nullptr);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Cannot read 'assets/big.bytes'"), std::string::npos) << Errors()[0];
}

TEST_F(AssetBundleTest, TheManifestListsDirectAndAllDependencies) {
    auto manifest = AssetBundleManifest::Parse(AssetBundleWriter::ManifestJson({
                                                   {"a", {"b", "c"}},
                                                   {"b", {"c"}},
                                                   {"c", {"a"}},  // a cycle back to a
                                                   {"d", {}},
                                               }),
                                               "test manifest");
    EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(manifest->GetDirectDependencies("a"), (std::vector<std::string>{"b", "c"}));
    // An unknown bundle gives an empty list, the same as one without dependencies.
    EXPECT_EQ(manifest->GetDirectDependencies("unknown"), std::vector<std::string>{});
    // From a the walk reaches b and c, and c leads back to a, which is left out of its own list.
    EXPECT_EQ(manifest->GetAllDependencies("a"), (std::vector<std::string>{"b", "c"}));
    // b needs c and c needs a. From a the walk would go on to b and c, but both are already
    // accounted for, so the cycle ends there.
    EXPECT_EQ(manifest->GetAllDependencies("b"), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(manifest->GetAllDependencies("d"), std::vector<std::string>{});

    struct Case {
        const char* name;
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {"not an object", "[]", "a manifest must be a JSON object"},
        {"no format", R"({"bundles": []})", "\"format\" must be 1"},
        {"bundle without name", R"({"format": 1, "bundles": [{}]})",
         "a bundle entry needs a \"name\""},
        {"twice", R"({"format": 1, "bundles": [{"name": "a"}, {"name": "a"}]})",
         "the bundle 'a' is listed twice"},
        {"dependency not a string",
         R"({"format": 1, "bundles": [{"name": "a", "dependencies": [1]}]})",
         "'a': dependencies must be strings"},
    };
    // Parse reports by throwing, not through the log. The whole message is compared, starting with
    // the source name passed in: "m: a manifest must be a JSON object".
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            AssetBundleManifest::Parse(row.json, "m");
            // Reached only if nothing was thrown; without it, bad input that parsed would pass
            // unnoticed.
            ADD_FAILURE() << "parsed";
        } catch (const Vorn::FormatException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("m: ") + row.error);
        }
    }
}
