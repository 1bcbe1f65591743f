// A bundle's table of contents, then a lookup and a load of each asset it
// names, over an archive with a few real entries.

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/content/ContentArchive.h"
#include "engine/content/TextAsset.h"
#include "engine/content/ZipWriter.h"

namespace {

// The archive is written in a folder of this run's own (no fixed name another
// run or user could hold), read back into memory and the folder removed.
std::shared_ptr<Engine::ContentArchive> Archive() {
    static std::shared_ptr<Engine::ContentArchive> archive = [] {
        std::filesystem::path folder = std::filesystem::temp_directory_path() / "vorn-fuzz-XXXXXX";
        std::string pattern = folder.string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        std::string path = pattern + "/bundle.zip";
        Engine::ZipWriter zip(path);
        zip.Add("assets/a.txt", std::string_view("text"));
        zip.Add("assets/b.prefab.json",
                std::string_view(R"({"name": "b", "children": [{"name": "c"}]})"));
        zip.Add("assets/c.atlas.json", std::string_view(R"({"texture": "a.txt", "sprites": []})"));
        zip.Close();
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        std::filesystem::remove_all(pattern);
        return Engine::ContentArchive::OpenMemory(std::move(bytes), "fuzz.zip");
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
