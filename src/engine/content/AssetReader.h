#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/AudioClip.h"
#include "engine/content/Texture2D.h"

namespace Engine {

class ContentArchive;
class Object;
class Type;

// What a content file is, from its name (docs/formats/README.md).
enum class AssetKind { Text, Image, RawTexture, Atlas, Prefab, Scene, Manifest, Audio };

struct AssetFileName {
    AssetKind kind = AssetKind::Text;
    std::string name;  // the file name without its extension ("Main" for UI/Main.atlas.json)
    std::string stem;  // the path without its extension ("UI/Main")
};

AssetFileName ClassifyAssetPath(std::string_view path);
const char* ToString(AssetKind kind);
// The class a load of `kind` gives when `requested` is asked for (a PNG gives
// a Texture2D for Object or Texture, a Sprite for Sprite); null when none fits.
const Type* ProductType(AssetKind kind, const Type& requested);
// The asset classes by name ("Sprite", "GameObject"...); null for other names.
const Type* FindAssetType(std::string_view name);
std::string ToLowerAscii(std::string_view text);

// Where a loaded asset came from, so that dumps can name it as a file would:
// {"asset": path, "type": ...} or, for a sprite of an atlas, {"atlas", "sprite"}.
struct AssetOrigin {
    std::string path;  // in the content tree, without extension
    std::string type;
    std::string atlas;   // packed sprites
    std::string sprite;  // packed sprites
};
// Null when the object was not loaded as an asset (or has gone). Main thread only.
std::optional<AssetOrigin> OriginOf(const Object& object);

// A holder of loaded content (the built-in resources, one asset bundle): the
// reader keeps what it makes there and asks it for referenced assets.
// Main thread only.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    virtual std::shared_ptr<Object> Cached(const std::string& assetPath,
                                           const Type& product) const = 0;
    virtual void Cache(const std::string& assetPath, const Type& product,
                       const std::shared_ptr<Object>& object) = 0;
    // An asset that a prefab field names, by its path in the content tree.
    virtual std::shared_ptr<Object> LoadReference(const std::string& path, const Type& type) = 0;
    // The file in messages.
    virtual std::string Describe(const std::string& assetPath) const = 0;
};

// One asset as read and decoded off the main thread.
struct DecodedAsset {
    std::string assetPath;
    AssetFileName file;
    std::vector<std::uint8_t> bytes;    // the file (for an atlas: its JSON)
    std::optional<DecodedImage> image;  // PNG, or an atlas's PNG texture
    std::optional<RawTextureFile> raw;  // .vtex, or an atlas's raw texture
    std::optional<AudioSamples> audio;  // .wav, .ogg
    std::string texturePath;            // an atlas's texture
};

// Turns content files into engine objects in two steps, so that the reading
// and decoding can run on the loader thread and only the making of objects on
// the main thread.
class AssetReader {
public:
    // Any thread. Reads `entryPrefix + assetPath` from the archive (and an
    // atlas's texture) and decodes images. Raises FormatException or IOException.
    static std::shared_ptr<const DecodedAsset> Decode(const ContentArchive& archive,
                                                      const std::string& entryPrefix,
                                                      const std::string& assetPath,
                                                      const std::string& what);
    // Main thread. The object of class `product`, using and filling the
    // source's cache (a sprite shares its PNG's texture). Raises FormatException.
    static std::shared_ptr<Object> Create(const DecodedAsset& decoded, const Type& product,
                                          AssetSource& source);
};

}  // namespace Engine
