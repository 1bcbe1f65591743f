/*
 * Builds one compressed atlas texture from several sources of the same format and caches it under
 * an id made from their instance ids. The packing overload chooses the places and the atlas size,
 * then hands over to the overload that takes explicit places. That one validates, looks in the
 * cache, copies each source into a byte buffer through CompressedBlocks and wraps the result in a
 * CombineTextureAssetRef. The cache, the byte buffers and the id string are shared by all calls on
 * a combiner until Reset.
 */
#include "asset/texture/TextureCombiner.h"

#include <algorithm>

#include "asset/texture/CombineTextureAssetRef.h"
#include "base/Exceptions.h"
#include "core/VornException.h"
#include "engine/Debug.h"
#include "engine/content/Texture2D.h"
#include "engine/render/RectanglePacker.h"

namespace Vorn::Framework::Texture {

namespace {

using Engine::TextureFormat;

// The single list of formats that can be combined. An empty result means unsupported, which
// IsTwiddled reports as false and GetSize turns into an exception. A new format has to fit either
// row order or square Morton order, since the copies know no other.
std::optional<BlockLayout> LayoutOf(TextureFormat format) {
    switch (format) {
        case TextureFormat::DXT1:
        case TextureFormat::ETC_RGB4:
        case TextureFormat::ETC2_RGB:
            return BlockLayout{4, 8, false};
        case TextureFormat::PVRTC_RGB4:
        case TextureFormat::PVRTC_RGBA4:
            return BlockLayout{4, 8, true};
        case TextureFormat::DXT5:
        case TextureFormat::ETC2_RGBA8:
        case TextureFormat::ASTC_RGB_4x4:
        case TextureFormat::ASTC_RGBA_4x4:
            return BlockLayout{4, 16, false};
        // 2 bits a pixel: four bytes for every 4x4 pixels, whatever the real blocks.
        case TextureFormat::PVRTC_RGB2:
        case TextureFormat::PVRTC_RGBA2:
            return BlockLayout{4, 4, true};
        case TextureFormat::ASTC_RGB_5x5:
        case TextureFormat::ASTC_RGBA_5x5:
            return BlockLayout{5, 16, false};
        case TextureFormat::ASTC_RGB_8x8:
        case TextureFormat::ASTC_RGBA_8x8:
            return BlockLayout{8, 16, false};
        default:
            return std::nullopt;
    }
}

// Returns the value itself when it is already a power of two: 64 stays 64, 100 becomes 128.
// Anything below 2 gives 1.
int NextPowerOfTwo(int value) {
    int power = 1;
    while (power < value)
        power *= 2;
    return power;
}

}  // namespace

bool TextureCombiner::IsTwiddled(TextureFormat format) {
    auto layout = LayoutOf(format);
    return layout && layout->twiddled;
}

TextureCombiner::FormatSize TextureCombiner::GetSize(TextureFormat format, int atlasWidth,
                                                     int atlasHeight) {
    auto layout = LayoutOf(format);
    if (!layout) {
        Engine::Debug::LogError(std::string("Not supported format ") + Engine::ToString(format));
        throw VornException("Not supported format");
    }
    return {*layout, layout->DataSize(atlasWidth, atlasHeight)};
}

std::string TextureCombiner::GetTextureID(const TextureList& textures) {
    // The builder is a member reused as scratch space, so it is cleared first. Ids 12 and 7 give
    // "12_7_"; the separator keeps 1, 23 apart from 12, 3. Order counts, so the same textures in
    // another order get another id.
    _stringBuilder.clear();
    for (const auto& texture : textures) {
        _stringBuilder += std::to_string(texture ? texture->GetInstanceID() : 0);
        _stringBuilder += '_';
    }
    return _stringBuilder;
}

// Both overloads call this before they read any size or data. An empty list passes here, and the
// callers reject it themselves.
void TextureCombiner::CheckCombineTextures(const TextureList& textures) const {
    for (const auto& texture : textures) {
        if (Engine::Object::IsNull(texture)) {
            Engine::Debug::LogError("can't combine null texture");
            throw VornException("can't combine null texture");
        }
        if (!texture->isReadable()) {
            std::string message = "the Texture " + texture->name() + " is not readable";
            Engine::Debug::LogError(message);
            throw VornException(message);
        }
    }
    if (textures.empty())
        return;
    // The first loop has already thrown on a null entry, so the textures can be dereferenced here.
    // Comparing each with the first is enough to prove that all formats match, which lets one
    // layout serve the whole atlas.
    const auto& first = textures.front();
    for (const auto& texture : textures) {
        if (texture->format() == first->format())
            continue;
        throw VornException("must have the same texture format " + first->name() + ":" +
                            Engine::ToString(first->format()) + " " + texture->name() + ":" +
                            Engine::ToString(texture->format()));
    }
}

std::shared_ptr<CombineTextureAssetRef> TextureCombiner::CombineTextures(
    const TextureList& textures, const std::vector<Engine::RectInt>& rectList, int atlasWidth,
    int atlasHeight, bool linear) {
    CheckCombineTextures(textures);
    if (textures.empty())
        throw ArgumentException("There are no textures to combine", "textures");
    if (rectList.size() != textures.size()) {
        throw ArgumentException("rectList needs one place for each of the " +
                                    std::to_string(textures.size()) + " textures, not " +
                                    std::to_string(rectList.size()),
                                "rectList");
    }
    if (atlasWidth < 1)
        throw ArgumentOutOfRangeException("atlasWidth");
    if (atlasHeight < 1)
        throw ArgumentOutOfRangeException("atlasHeight");
    std::string id = GetTextureID(textures);

    if (auto cached = _cachedTexture.find(id); cached != _cachedTexture.end()) {
        // The cache keeps a ref even after its last Release destroyed the texture. Such an entry
        // has a null texture, so it is dropped and the atlas is built again.
        if (cached->second->texture())
            return cached->second;
        _cachedTexture.erase(cached);
    }

    TextureFormat format = textures.front()->format();
    if (IsTwiddled(format)) {
        // Twiddled data addresses a square power-of-two image; a smaller
        // edge would put sources' ranges past the end of the atlas.
        atlasWidth = atlasHeight = std::max(8, NextPowerOfTwo(std::max(atlasWidth, atlasHeight)));
    }
    FormatSize size = GetSize(format, atlasWidth, atlasHeight);
    auto& buffer = _byteBuffers[size.dataSize];
    // A new map entry starts empty, so this test is what allocates it at full size.
    if (buffer.size() != size.dataSize)
        buffer.assign(size.dataSize, 0);

    for (std::size_t i = 0; i < rectList.size(); ++i) {
        const auto& texture = textures[i];
        auto data = texture->GetRawTextureData();
        const Engine::RectInt& place = rectList[i];
        if (size.layout.twiddled) {
            // CopyTwiddled takes a single edge, so a differing height would go unnoticed without
            // this check.
            if (texture->width() != texture->height()) {
                throw ArgumentException(
                    "The twiddled texture " + texture->name() + " is not square", "textures");
            }
            CompressedBlocks::CopyTwiddled(size.layout, data, texture->width(), buffer, atlasWidth,
                                           place.x, place.y);
        } else {
            CompressedBlocks::CopyBlockRows(size.layout, data, texture->width(), texture->height(),
                                            buffer, atlasWidth, atlasHeight, place.x, place.y);
        }
    }

    // Made with a copy of the buffer as its data: one copy, where a zeroed
    // texture loaded afterwards would write the atlas twice.
    auto atlas = std::make_shared<Engine::Texture2D>(atlasWidth, atlasHeight, format, 1,
                                                     std::vector<std::uint8_t>(buffer), linear);
    atlas->SetName(id);
    atlas->Apply(true, true);
    // The new ref has a count of 0 and the cache does not retain it, so the caller does. Storing
    // it last means that a copy that throws leaves no unfinished atlas in the cache.
    auto ref = std::make_shared<CombineTextureAssetRef>(id, std::move(atlas), rectList);
    _cachedTexture[id] = ref;
    return ref;
}

std::shared_ptr<CombineTextureAssetRef> TextureCombiner::CombineTextures(
    const TextureList& textures, std::vector<Engine::RectInt>* rectList, int padding, bool linear) {
    if (!rectList)
        throw ArgumentNullException("rectList");
    CheckCombineTextures(textures);
    if (textures.empty())
        throw ArgumentException("There are no textures to combine", "textures");
    // Tested one by one so that a source too large for any sheet gets its own message, apart from
    // the general failure to fit below.
    for (const auto& texture : textures) {
        if (texture->width() > SPRITE_SHEET_SIZE || texture->height() > SPRITE_SHEET_SIZE) {
            throw VornException("A texture size is bigger than the sprite sheet size!");
        }
    }
    if (padding < 0)
        throw ArgumentOutOfRangeException("padding");
    // A padding of whole blocks keeps every packed place on the block grid.
    BlockLayout layout = GetSize(textures.front()->format(), 1, 1).layout;
    // Rounds up to whole blocks: with 4-pixel blocks a padding of 3 becomes 4 and 5 becomes 8,
    // while 0 stays 0.
    int blockPadding = (padding + layout.blockEdge - 1) / layout.blockEdge * layout.blockEdge;

    Engine::RectanglePacker packer(SPRITE_SHEET_SIZE, SPRITE_SHEET_SIZE, blockPadding);
    for (std::size_t i = 0; i < textures.size(); ++i) {
        // The index serves as the id, which ties each packed place back to its source.
        packer.Insert(textures[i]->width(), textures[i]->height(), static_cast<int>(i));
    }
    if (!packer.Pack()) {
        throw InvalidOperationException("The " + std::to_string(textures.size()) +
                                        " textures do not fit into one " +
                                        std::to_string(SPRITE_SHEET_SIZE) + "x" +
                                        std::to_string(SPRITE_SHEET_SIZE) + " sprite sheet");
    }
    std::vector<Engine::PackedRect> packed = packer.packed();
    // Sorting by id restores the order of the sources, because the other overload pairs
    // rectList[i] with textures[i].
    std::sort(packed.begin(), packed.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });
    // The caller's list is replaced only once packing has succeeded, so a failed pack leaves it as
    // it was.
    rectList->clear();
    for (const auto& place : packed)
        rectList->push_back({place.x, place.y, place.width, place.height});
    return CombineTextures(textures, *rectList, packer.packedWidth(), packer.packedHeight(),
                           linear);
}

// Drops the cache's refs without calling Release on them. A ref still held elsewhere keeps its
// atlas, and the next request for the same textures builds a new one.
void TextureCombiner::Reset() {
    _cachedTexture.clear();
    _byteBuffers.clear();
    _stringBuilder.clear();
}

}  // namespace Vorn::Framework::Texture
