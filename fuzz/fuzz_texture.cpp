// The texture decoders a package's bytes reach: the first byte picks PNG (and
// the other formats stb_image reads), a raw .vtex file, or DXT1/DXT5 blocks of a
// size the next bytes give. What decodes is made into a texture and sampled
// across, as the rasteriser reads it.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "engine/content/Texture2D.h"
#include "engine/ui/TextureSampler.h"

using namespace Engine;

namespace {

void SampleAcross(const std::shared_ptr<Texture2D>& texture) {
    UI::TextureSampler sampler = UI::TextureSampler::ForTexture(texture);
    if (!sampler.valid())
        return;
    for (int i = 0; i <= 16; ++i) {
        for (int j = 0; j <= 16; ++j)
            (void)sampler.Sample(i / 16.0f, j / 16.0f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    std::span<const std::uint8_t> bytes(data + 1, size - 1);
    try {
        switch (data[0] % 3) {
            case 0: {
                DecodedImage image = DecodeImage(bytes, "fuzz.png");
                SampleAcross(std::make_shared<Texture2D>(
                    image.width, image.height, TextureFormat::RGBA32, 1, std::move(image.pixels)));
                break;
            }
            case 1: {
                RawTextureFile file = RawTextureFile::Parse(bytes, "fuzz.vtex");
                SampleAcross(std::make_shared<Texture2D>(file.width, file.height, file.format,
                                                         file.mipCount, std::move(file.data)));
                break;
            }
            default: {
                if (bytes.size() < 2)
                    return 0;
                int width = 1 + bytes[0] % 64, height = 1 + bytes[1] % 64;
                TextureFormat format = bytes[0] & 0x80 ? TextureFormat::DXT5 : TextureFormat::DXT1;
                std::size_t blockBytes = format == TextureFormat::DXT1 ? 8 : 16;
                std::size_t need = ((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
                std::vector<std::uint8_t> blocks(bytes.begin() + 2, bytes.end());
                blocks.resize(need);
                SampleAcross(
                    std::make_shared<Texture2D>(width, height, format, 1, std::move(blocks)));
                break;
            }
        }
    } catch (const std::invalid_argument&) {
    } catch (const std::exception&) {
        // Refused input is reported by an exception; only crashes are faults.
    }
    return 0;
}
