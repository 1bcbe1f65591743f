#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace Engine {
class Object;
}
namespace Engine::UI {
class TextureSampler;
}

namespace Engine::Windowed {

// The GL textures of the engine's textures, made when first drawn and kept
// while the engine's texture lives. A Texture2D goes up again after each Apply;
// a RenderTexture (drawn on the CPU by cameras and image effects) goes up
// once in each frame that shows it. DXT1 and DXT5 data goes up compressed
// where the GL has S3TC; elsewhere it is decoded on load, as every other
// format is, to RGBA. Needs a current GL context. Main thread only.
class TextureCache {
public:
    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The GL texture `sampler` reads, up to date; 0 for an invalid sampler.
    std::uint32_t TextureOf(const UI::TextureSampler& sampler);
    // A new frame: render textures go up again; textures of freed objects go.
    void NextFrame();

private:
    struct Entry {
        std::weak_ptr<const Object> source;
        std::uint32_t texture = 0;
        int version =
            -1;  // the Texture2D's update count, or the frame of a render texture's upload
    };
    void Upload(const UI::TextureSampler& sampler, Entry& entry);

    std::map<std::int32_t, Entry> _entries;  // by the engine texture's instance id
    int _frame = 0;
    bool _s3tc = false;
};

}  // namespace Engine::Windowed
