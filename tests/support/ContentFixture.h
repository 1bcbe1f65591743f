#pragma once

// Test support shared by the engine and asset suites: content trees from
// tests/data/content copied into a temporary folder with their images drawn at
// test time (the tree's images.json says which), and packages zipped from them.

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/ContentArchive.h"
#include "engine/content/Texture2D.h"
#include "engine/content/ZipWriter.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace VornTest {

namespace fs = std::filesystem;

inline std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const fs::path& path, const std::string& text) {
    WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A PNG of one colour, with the bottom-left pixel white so orientation shows.
// A PNG of RGBA pixels given top row first.
inline std::vector<std::uint8_t> PngOf(int width, int height,
                                       const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            auto* bytes = static_cast<std::uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, width, height, 4, pixels.data(), width * 4);
    return png;
}

inline std::vector<std::uint8_t> Png(int width, int height, std::array<std::uint8_t, 4> rgba) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        std::copy(rgba.begin(), rgba.end(), pixels.begin() + i);
    std::size_t bottomLeft =
        static_cast<std::size_t>(height - 1) * width * 4;  // PNG rows run top down
    for (int c = 0; c < 4; ++c)
        pixels[bottomLeft + c] = 255;
    return PngOf(width, height, pixels);
}

// A grid of solid cells (an atlas), `cells` listed row by row from the top left.
inline std::vector<std::uint8_t> CellsPng(int width, int height, int columns,
                                          const std::vector<std::array<std::uint8_t, 4>>& cells) {
    int rows = static_cast<int>((cells.size() + static_cast<std::size_t>(columns) - 1) /
                                static_cast<std::size_t>(columns));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::size_t cell =
                static_cast<std::size_t>(y * rows / height * columns + x * columns / width);
            if (cell < cells.size()) {
                std::copy(cells[cell].begin(), cells[cell].end(),
                          pixels.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 4);
            }
        }
    }
    return PngOf(width, height, pixels);
}

// A raw texture file whose data bytes count up from 0.
inline std::vector<std::uint8_t> RawTexture(int width, int height, Engine::TextureFormat format,
                                            int mips = 1) {
    Engine::RawTextureFile file;
    file.format = format;
    file.width = width;
    file.height = height;
    file.mipCount = mips;
    file.data.resize(Engine::TextureDataSize(format, width, height, mips));
    for (std::size_t i = 0; i < file.data.size(); ++i)
        file.data[i] = static_cast<std::uint8_t>(i);
    return file.Serialize();
}

// A folder for one test's files in the process's scratch folder, emptied first.
inline fs::path ScratchFolder(const std::string& name) {
    fs::path folder = fs::path(testing::TempDir()) / "test-content" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Copies tests/data/content/<tree> to `destination` and draws its images.
inline fs::path PrepareTree(const std::string& tree, const fs::path& destination) {
    fs::path source = fs::path(VORN_TEST_DATA_DIR) / "content" / tree;
    fs::create_directories(destination);
    fs::copy(source, destination,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::path images = destination / "images.json";
    if (fs::exists(images)) {
        auto list = nlohmann::json::parse(ReadFile(images));
        for (const auto& [path, image] : list.items()) {
            int width = image.at("width"), height = image.at("height");
            if (image.contains("format")) {
                auto format = static_cast<Engine::TextureFormat>(image.at("format").get<int>());
                WriteFile(destination / path,
                          RawTexture(width, height, format, image.value("mips", 1)));
            } else if (image.contains("cells")) {
                WriteFile(
                    destination / path,
                    CellsPng(width, height, image.at("columns").get<int>(),
                             image.at("cells").get<std::vector<std::array<std::uint8_t, 4>>>()));
            } else {
                auto rgba = image.at("rgba").get<std::array<std::uint8_t, 4>>();
                WriteFile(destination / path, Png(width, height, rgba));
            }
        }
        fs::remove(images);
    }
    return destination;
}

// Zips every file under `folder` with its folder-relative path as the entry name.
inline void WritePackage(const fs::path& folder, const fs::path& zipPath) {
    Engine::ZipWriter zip(zipPath.string());
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        zip.Add(fs::relative(file, folder).generic_string(), ReadFile(file));
    zip.Close();
}

// Every file under `folder` with its path relative to it, in name order.
inline std::vector<std::pair<std::string, std::vector<std::uint8_t>>> FilesUnder(
    const fs::path& folder) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.emplace_back(fs::relative(entry.path(), folder).generic_string(),
                               ReadFile(entry.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace VornTest
