// A bundle's table of contents, then a lookup and a load of each asset it
// names, over an archive with a few real entries.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/content/AssetBundle.h"
#include "engine/content/ContentArchive.h"
#include "engine/content/TextAsset.h"
#include "engine/content/ZipWriter.h"

namespace {

std::shared_ptr<Engine::ContentArchive> Archive() {
    static std::shared_ptr<Engine::ContentArchive> archive = [] {
        std::string path = "/tmp/vorn-fuzz-bundle-toc.zip";
        Engine::ZipWriter zip(path);
        zip.Add("assets/a.txt", std::string_view("text"));
        zip.Add("assets/b.prefab.json",
                std::string_view(R"({"name": "b", "children": [{"name": "c"}]})"));
        zip.Add("assets/c.atlas.json", std::string_view(R"({"texture": "a.txt", "sprites": []})"));
        zip.Close();
        return Engine::ContentArchive::Open(path);
    }();
    return archive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view toc(reinterpret_cast<const char*>(data), size);
    try {
        auto contents = Engine::AssetBundle::ParseContents(Archive(), toc, "fuzz");
        auto bundle = Engine::AssetBundle::Adopt(contents);
        if (!bundle)
            return 0;
        for (const auto& name : bundle->GetAllAssetNames())
            bundle->LoadAsset(name);
        bundle->Contains("a");
        bundle->Unload(true);
    } catch (const std::exception&) {
    }
    return 0;
}
