#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "asset/texture/CompressedBlocks.h"
#include "core/Singleton.h"
#include "engine/Rect.h"

namespace Engine {
class Texture2D;
enum class TextureFormat : std::int32_t;
}  // namespace Engine

namespace Vorn::Framework::Texture {

class CombineTextureAssetRef;

// Merges block-compressed textures of one format into an atlas at run time by
// copying their compressed blocks, never decoding them. Atlases are cached by
// the identity of their sources and shared through their refs; one data
// buffer per atlas data size is kept and reused. Main thread only.
class TextureCombiner : public Singleton<TextureCombiner> {
public:
    using TextureList = std::vector<std::shared_ptr<Engine::Texture2D>>;

    // The area the packing form packs into.
    static constexpr int SPRITE_SHEET_SIZE = 2048;

    struct FormatSize {
        BlockLayout layout;
        std::size_t dataSize = 0;  // of the whole atlas
    };

    // Combines at the places given, one per texture in the same order, into
    // an atlas of atlasWidth x atlasHeight (square for the twiddled formats).
    std::shared_ptr<CombineTextureAssetRef> CombineTextures(
        const TextureList& textures, const std::vector<Engine::RectInt>& rectList, int atlasWidth,
        int atlasHeight, bool linear);
    // Packs the textures into a sheet of up to SPRITE_SHEET_SIZE pixels with
    // `padding` between them, writes their places into rectList (cleared
    // first, one per texture in their order) and combines.
    std::shared_ptr<CombineTextureAssetRef> CombineTextures(const TextureList& textures,
                                                            std::vector<Engine::RectInt>* rectList,
                                                            int padding, bool linear);

    // "id1_id2_..._": the instance ids of the sources in order.
    std::string GetTextureID(const TextureList& textures);
    // Block layout and atlas data size of a supported format; logs and raises
    // "Not supported format" for any other.
    static FormatSize GetSize(Engine::TextureFormat format, int atlasWidth, int atlasHeight);
    static bool IsTwiddled(Engine::TextureFormat format);

    // Forgets the cached atlases and buffers (tests; a new start of the game).
    void Reset();
    std::size_t cachedBufferCount() const { return _byteBuffers.size(); }

private:
    friend class Singleton<TextureCombiner>;
    TextureCombiner() = default;

    void CheckCombineTextures(const TextureList& textures) const;

    std::unordered_map<std::string, std::shared_ptr<CombineTextureAssetRef>> _cachedTexture;
    std::unordered_map<std::size_t, std::vector<std::uint8_t>> _byteBuffers;
    std::string _stringBuilder;
};

}  // namespace Vorn::Framework::Texture
