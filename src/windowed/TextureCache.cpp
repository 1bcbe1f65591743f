/*
 * Keeps one GL texture for each engine texture and uploads it only when its version has changed.
 * TextureOf finds or makes the entry, compares versions and calls Upload when they differ.
 * NextFrame moves on the frame number that serves as the version of everything but a Texture2D,
 * and drops entries whose source has died. The cache holds its sources weakly, so it never keeps
 * one alive.
 */
#include "windowed/TextureCache.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <string>

#include "engine/content/Texture2D.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/TextureSampler.h"

namespace Engine::Windowed {

namespace {

// From EXT_texture_compression_s3tc.
constexpr GLenum COMPRESSED_RGBA_S3TC_DXT1 = 0x83F1;
constexpr GLenum COMPRESSED_RGBA_S3TC_DXT5 = 0x83F3;

// Each entry is one whole name, so the comparison is exact. The constructor calls this, so the
// context must be current before a cache is built.
bool HasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension =
            reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

}  // namespace

TextureCache::TextureCache() : _s3tc(HasExtension("GL_EXT_texture_compression_s3tc")) {}

TextureCache::~TextureCache() {
    for (auto& [id, entry] : _entries)
        glDeleteTextures(1, &entry.texture);
}

std::uint32_t TextureCache::TextureOf(const UI::TextureSampler& sampler) {
    const auto& source = sampler.texture();
    if (!sampler.valid() || !source)
        return 0;
    Entry& entry = _entries[source->GetInstanceID()];
    if (!entry.texture) {
        glGenTextures(1, &entry.texture);
        entry.source = source;
    }
    // A source that is no Texture2D takes the frame number: drawn three times in a frame, it is
    // uploaded once, and again only after NextFrame. Both the frame count's start at 0 and a new
    // entry's -1 ensure its first upload.
    int version = _frame;
    if (auto image = std::dynamic_pointer_cast<const Texture2D>(source))
        version = image->updateCount();
    if (version != entry.version) {
        Upload(sampler, entry);
        entry.version = version;
    }
    // The texture is bound only if Upload ran, so callers must bind the returned name themselves.
    return entry.texture;
}

void TextureCache::Upload(const UI::TextureSampler& sampler, Entry& entry) {
    int width = sampler.textureWidth(), height = sampler.textureHeight();
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    // Only level 0 is uploaded, so the minifying filter must not ask for mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A 64 by 64 image has 16 by 16 blocks and can go up compressed; one of 100 by 50 is decoded,
    // as 50 leaves a remainder of 2.
    auto blocks = sampler.blocks();
    // S3TC takes whole blocks only: other sizes are decoded like the rest.
    if (_s3tc && !blocks.empty() && width % 4 == 0 && height % 4 == 0) {
        glCompressedTexImage2D(
            GL_TEXTURE_2D, 0,
            sampler.dxt1() ? COMPRESSED_RGBA_S3TC_DXT1 : COMPRESSED_RGBA_S3TC_DXT5, width, height,
            0, static_cast<GLsizei>(blocks.size()), blocks.data());
        return;
    }
    // Rows bottom first, as GL takes them.
    if (auto render = std::dynamic_pointer_cast<const RenderTexture>(sampler.texture())) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     render->pixels().data());
        return;
    }
    // GL copies the pixels before the call returns, so this buffer may die with the function.
    std::vector<std::uint8_t> rgba = sampler.DecodeRgba();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
}

void TextureCache::NextFrame() {
    ++_frame;
    for (auto it = _entries.begin(); it != _entries.end();) {
        // The GL texture goes before its entry, which holds the only record of its name; erase
        // returns the next entry, so the loop advances only when nothing was removed.
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.texture);
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Engine::Windowed
