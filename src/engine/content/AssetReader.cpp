/*
 * Turns content files into engine objects in two steps and remembers where each object came from.
 * Decode reads an archive entry and unpacks pixels or sound without touching the cache or the
 * origin records; Create then builds the object, going through the AssetSource for cached assets
 * and references. ProductType picks the class a file can give for a requested type, and that class
 * is what Create expects. The origin map is shared by Create and OriginOf without a lock, so those
 * two must run on one thread.
 */
#include "engine/content/AssetReader.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "base/RelativePath.h"
#include "engine/SceneObject.h"
#include "engine/content/AssetBundleManifest.h"
#include "engine/content/AudioClip.h"
#include "engine/content/ContentArchive.h"
#include "engine/content/ContentJson.h"
#include "engine/content/Prefab.h"
#include "engine/content/SceneSerializer.h"
#include "engine/content/Sprite.h"
#include "engine/content/SpriteAtlas.h"
#include "engine/content/SpriteAtlasManager.h"
#include "engine/content/TextAsset.h"
#include "engine/content/Texture2D.h"
#include "engine/content/Type.h"
#include "engine/content/VorbisReader.h"
#include "engine/content/WavReader.h"

namespace Engine {

namespace {

// The pointer is weak so that remembering an origin never keeps an asset alive.
struct OriginEntry {
    std::weak_ptr<Object> object;
    AssetOrigin origin;
};

// Keyed by instance ID and built on first use. An entry may outlive its object, so readers must
// check the pointer before trusting the record.
std::unordered_map<std::int32_t, OriginEntry>& Origins() {
    static std::unordered_map<std::int32_t, OriginEntry> origins;
    return origins;
}

void RecordOrigin(const std::shared_ptr<Object>& object, AssetOrigin origin) {
    auto& origins = Origins();
    // Forget gone objects now and then, so the map stays the size of what lives.
    static std::size_t pruneAt = 1024;
    if (origins.size() >= pruneAt) {
        std::erase_if(origins, [](const auto& entry) { return entry.second.object.expired(); });
        // Doubling the surviving count keeps the full scan rare: 700 survivors put the next one at
        // 1400 entries, while 300 fall back to the floor of 1024.
        pruneAt = std::max<std::size_t>(1024, origins.size() * 2);
    }
    // Assignment replaces an older record under the same ID, where emplace would keep it.
    origins[object->GetInstanceID()] = {object, std::move(origin)};
}

// The text includes the leading dot, and its length is what ClassifyAssetPath cuts from the file
// name.
struct Suffix {
    std::string_view text;
    AssetKind kind;
};

// Longer suffixes first: ".atlas.json" must win over ".json".
constexpr std::array<Suffix, 14> SUFFIXES{{
    {".atlas.json", AssetKind::Atlas},
    {".prefab.json", AssetKind::Prefab},
    {".scene.json", AssetKind::Scene},
    {".manifest.json", AssetKind::Manifest},
    {".png", AssetKind::Image},
    {".jpg", AssetKind::Image},
    {".jpeg", AssetKind::Image},
    {".tga", AssetKind::Image},
    {".bmp", AssetKind::Image},
    {".vtex", AssetKind::RawTexture},
    {".wav", AssetKind::Audio},
    {".ogg", AssetKind::Audio},
    {".txt", AssetKind::Text},
    {".json", AssetKind::Text},
}};

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    // Must come first: stepping back further than the text is long would leave its range.
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(),
                      text.end() - static_cast<std::ptrdiff_t>(suffix.size()), [](char a, char b) {
                          // The casts are needed because std::tolower is undefined for negative
                          // values, which a plain char can hold for non-ASCII bytes.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// An image becomes an RGBA32 texture with a single mip level, while a raw texture brings its own
// format and mip count. The decoded data is const and stays intact, so several products can be
// built from it.
std::shared_ptr<Texture2D> MakeTexture(const DecodedAsset& decoded, const std::string& name) {
    std::shared_ptr<Texture2D> texture;
    if (decoded.image) {
        texture = std::make_shared<Texture2D>(decoded.image->width, decoded.image->height,
                                              TextureFormat::RGBA32, 1, decoded.image->pixels);
    } else if (decoded.raw) {
        texture = std::make_shared<Texture2D>(decoded.raw->width, decoded.raw->height,
                                              decoded.raw->format, decoded.raw->mipCount,
                                              decoded.raw->data);
    } else {
        throw Vorn::FormatException("'" + name + "' holds no texture.");
    }
    texture->SetName(name);
    return texture;
}

// The texture of an image file or of an atlas, shared through the source's cache.
std::shared_ptr<Texture2D> SharedTexture(const DecodedAsset& decoded,
                                         const std::string& texturePath, AssetSource& source) {
    const Type& type = Type::Of<Texture2D>();
    // This is the same path and type key Create uses for a plain texture load, so sprites, atlases
    // and direct loads of one file share one texture.
    if (auto cached = std::dynamic_pointer_cast<Texture2D>(source.Cached(texturePath, type)))
        return cached;
    AssetFileName file = ClassifyAssetPath(texturePath);
    auto texture = MakeTexture(decoded, file.name);
    source.Cache(texturePath, type, texture);
    RecordOrigin(texture, {file.stem, type.name(), "", ""});
    return texture;
}

std::shared_ptr<SpriteAtlas> MakeAtlas(const DecodedAsset& decoded, AssetSource& source,
                                       const std::string& what) {
    // Decode parsed this text only to find the texture and kept the bytes; the sprites are read
    // here. Decode has also made sure that the root is an object.
    auto json = ContentJson::Parse(decoded.bytes, what);
    auto texture = SharedTexture(decoded, decoded.texturePath, source);
    std::vector<std::shared_ptr<Sprite>> sprites;
    std::unordered_set<std::string> names;
    for (const auto& entry : ContentJson::Array(json, "sprites", what)) {
        if (!entry.is_object())
            throw ContentJson::Error(what, "a sprite must be a JSON object");
        std::string name = ContentJson::String(entry, "name", what);
        if (name.empty())
            throw ContentJson::Error(what, "a sprite needs a \"name\"");
        // Names must be unique because a sprite's origin is recorded as the atlas tag plus the
        // sprite name.
        if (!names.insert(name).second)
            throw ContentJson::Error(what, "the sprite '" + name + "' is listed twice");
        // Reads a fixed-size number array from the entry. Only an absent key gives the fallback; a
        // wrong length or a value that is no number raises an error naming the sprite and key.
        auto numbers = [&](const char* key, std::size_t count, std::vector<float> fallback) {
            auto it = entry.find(key);
            if (it == entry.end())
                return fallback;
            if (!it->is_array() || it->size() != count) {
                throw ContentJson::Error(what, "'" + name + "': \"" + key + "\" needs " +
                                                   std::to_string(count) + " numbers");
            }
            std::vector<float> out;
            for (const auto& n : *it) {
                if (!n.is_number())
                    throw ContentJson::Error(what, "'" + name + "': \"" + key + "\" needs numbers");
                out.push_back(n.get<float>());
            }
            return out;
        };
        auto rect = numbers("rect", 4, {});
        // Empty can only mean the key was absent, since a rect that is present must have four
        // numbers.
        if (rect.empty())
            throw ContentJson::Error(what, "'" + name + "' needs a \"rect\"");
        auto pivot = numbers("pivot", 2, {0.5f, 0.5f});
        auto border = numbers("border", 4, {0, 0, 0, 0});
        float pixelsPerUnit = 100;
        if (auto it = entry.find("pixelsPerUnit"); it != entry.end()) {
            if (!it->is_number())
                throw ContentJson::Error(what, "'" + name + "': \"pixelsPerUnit\" needs a number");
            pixelsPerUnit = it->get<float>();
        }
        std::shared_ptr<Sprite> sprite;
        try {
            sprite = Sprite::Create(texture, Rect{rect[0], rect[1], rect[2], rect[3]},
                                    Vector2{pivot[0], pivot[1]}, pixelsPerUnit,
                                    Vector4{border[0], border[1], border[2], border[3]});
        } catch (const Vorn::ArgumentException& e) {
            // Rethrown as a content error so the message names the file and the sprite, not just
            // the bad argument.
            throw ContentJson::Error(what, "'" + name + "': " + e.what());
        }
        sprite->SetName(name);
        sprites.push_back(std::move(sprite));
    }
    auto atlas = std::make_shared<SpriteAtlas>(decoded.file.name, texture, std::move(sprites));
    // The local list was moved into the atlas, so the sprites are read back from it.
    for (const auto& sprite : atlas->GetSprites())
        RecordOrigin(sprite, {"", "Sprite", atlas->tag(), sprite->name()});
    // Registered last, so an atlas with a faulty sprite entry never reaches the manager.
    SpriteAtlasManager::Register(atlas);
    return atlas;
}

}  // namespace

// Works byte by byte, so the length never changes; in the default C locale, non-ASCII bytes stay
// as they are.
std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

const char* ToString(AssetKind kind) {
    // Without a default case, compilers can warn when a new kind has no name here; the return
    // after the switch covers values outside the enum.
    switch (kind) {
        case AssetKind::Text:
            return "text";
        case AssetKind::Image:
            return "image";
        case AssetKind::RawTexture:
            return "raw texture";
        case AssetKind::Atlas:
            return "sprite atlas";
        case AssetKind::Prefab:
            return "prefab";
        case AssetKind::Scene:
            return "scene";
        case AssetKind::Manifest:
            return "manifest";
        case AssetKind::Audio:
            return "audio";
    }
    return "unknown";
}

// For "UI/Icons.atlas.json" the suffix ".atlas.json" cuts 11 characters, giving the name "Icons"
// and the stem "UI/Icons".
AssetFileName ClassifyAssetPath(std::string_view path) {
    AssetFileName file;
    std::size_t slash = path.rfind('/');
    std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t cut = std::string_view::npos;
    for (const auto& suffix : SUFFIXES) {
        // The name must be longer than the suffix, or nothing would be left of it. A file called
        // just ".atlas.json" therefore skips the atlas rule, matches ".json" and becomes a text
        // asset named ".atlas".
        if (EndsWithNoCase(fileName, suffix.text) && fileName.size() > suffix.text.size()) {
            file.kind = suffix.kind;
            cut = suffix.text.size();
            break;
        }
    }
    if (cut == std::string_view::npos) {
        // Any other file is a text asset; its last extension goes.
        std::size_t dot = fileName.rfind('.');
        // "data.v2.bin" loses 4 characters and becomes "data.v2"; "README" and ".env" lose none,
        // as a leading dot starts the name and not an extension.
        cut = dot == std::string_view::npos || dot == 0 ? 0 : fileName.size() - dot;
    }
    file.name = std::string(fileName.substr(0, fileName.size() - cut));
    // The cut is counted from the end, so the same number fits both the file name and the full
    // path.
    file.stem = std::string(path.substr(0, path.size() - cut));
    return file;
}

// Gives the concrete class to build, or null when this kind of file cannot satisfy the request.
const Type* ProductType(AssetKind kind, const Type& requested) {
    // Order is preference: the first product that fits the request wins.
    auto first = [&](std::initializer_list<const Type*> products) -> const Type* {
        for (const Type* product : products) {
            if (requested.IsAssignableFrom(*product))
                return product;
        }
        return nullptr;
    };
    switch (kind) {
        case AssetKind::Text:
            return first({&Type::Of<TextAsset>()});
        case AssetKind::Image:
        case AssetKind::RawTexture:
            // A request for Object on an image gives a Texture2D because it is listed first; a
            // Sprite must be asked for by its type.
            return first({&Type::Of<Texture2D>(), &Type::Of<Sprite>()});
        case AssetKind::Atlas:
            return first({&Type::Of<SpriteAtlas>()});
        case AssetKind::Prefab:
            return first({&Type::Of<Prefab>()});
        case AssetKind::Manifest:
            return first({&Type::Of<AssetBundleManifest>()});
        case AssetKind::Audio:
            return first({&Type::Of<AudioClip>()});
        case AssetKind::Scene:
            // Scenes are never built as asset objects, whatever type is requested.
            return nullptr;
    }
    return nullptr;
}

// The match is exact, including case. A new asset class must be added to this list, or its name
// gives null here.
const Type* FindAssetType(std::string_view name) {
    for (const Type* type :
         {&Type::Of<Object>(), &Type::Of<TextAsset>(), &Type::Of<Texture>(), &Type::Of<Texture2D>(),
          &Type::Of<Sprite>(), &Type::Of<SpriteAtlas>(), &Type::Of<SceneObject>(),
          &Type::Of<Prefab>(), &Type::Of<AssetBundleManifest>(), &Type::Of<AudioClip>()}) {
        if (type->name() == name)
            return type;
    }
    return nullptr;
}

// Returns a complete result or throws; a half-filled one never gets out.
std::shared_ptr<const DecodedAsset> AssetReader::Decode(const ContentArchive& archive,
                                                        const std::string& entryPrefix,
                                                        const std::string& assetPath,
                                                        const std::string& what) {
    auto decoded = std::make_shared<DecodedAsset>();
    decoded->assetPath = assetPath;
    decoded->file = ClassifyAssetPath(assetPath);
    decoded->bytes = archive.Read(entryPrefix + assetPath);
    // Fills exactly one of raw and image, which is how MakeTexture later tells the two apart.
    auto decodeTexture = [&](const std::vector<std::uint8_t>& bytes, AssetKind kind,
                             const std::string& textureWhat) {
        if (kind == AssetKind::RawTexture) {
            decoded->raw = RawTextureFile::Parse(bytes, textureWhat);
        } else {
            decoded->image = DecodeImage(bytes, textureWhat);
        }
    };
    switch (decoded->file.kind) {
        case AssetKind::Image:
        case AssetKind::RawTexture:
            decodeTexture(decoded->bytes, decoded->file.kind, what);
            // Create builds from the decoded pixels, so the file's bytes are no longer needed.
            decoded->bytes.clear();
            break;
        case AssetKind::Audio:
            // Only .wav and .ogg files are classed as audio, so whatever is not .wav here is Ogg.
            // Another audio suffix in SUFFIXES would need its own branch.
            decoded->audio = EndsWithNoCase(assetPath, ".wav")
                                 ? WavReader::Read(decoded->bytes, what)
                                 : VorbisReader::Read(decoded->bytes, what);
            decoded->bytes.clear();
            break;
        case AssetKind::Atlas: {
            auto json = ContentJson::Parse(decoded->bytes, what);
            if (!json.is_object())
                throw ContentJson::Error(what, "an atlas must be a JSON object");
            std::string texture = ContentJson::String(json, "texture", what);
            if (texture.empty())
                throw ContentJson::Error(what, "an atlas needs a \"texture\"");
            // The name is resolved against the atlas's own path, and a name that cannot be
            // resolved is refused below together with files that are no texture.
            auto texturePath = Vorn::RelativePath::Resolve(assetPath, texture);
            AssetKind textureKind = ClassifyAssetPath(texture).kind;
            if (!texturePath ||
                (textureKind != AssetKind::Image && textureKind != AssetKind::RawTexture)) {
                throw ContentJson::Error(what,
                                         "\"" + texture + "\" is no texture beside the atlas");
            }
            // Checked before reading so that the error comes from the atlas and names the missing
            // texture.
            if (!archive.Contains(entryPrefix + *texturePath)) {
                throw ContentJson::Error(what, "its texture '" + *texturePath + "' is missing");
            }
            decoded->texturePath = *texturePath;
            // The atlas's own bytes are kept, unlike an image's, because MakeAtlas still has to
            // parse the sprites from them.
            decodeTexture(archive.Read(entryPrefix + *texturePath), textureKind,
                          what + " (" + *texturePath + ")");
            break;
        }
        // Text, prefab, manifest and scene files stay as raw bytes; Create parses those it can
        // build.
        default:
            break;
    }
    return decoded;
}

// The product must be a concrete class as ProductType returns it. Types are compared for equality,
// so a base such as Object ends in the exception at the bottom.
std::shared_ptr<Object> AssetReader::Create(const DecodedAsset& decoded, const Type& product,
                                            AssetSource& source) {
    // A repeated load gives the object made before, and skips parsing and a second origin record.
    if (auto cached = source.Cached(decoded.assetPath, product))
        return cached;
    std::string what = source.Describe(decoded.assetPath);
    std::shared_ptr<Object> object;
    const std::string& name = decoded.file.name;
    if (product == Type::Of<TextAsset>()) {
        object = std::make_shared<TextAsset>(name, decoded.bytes);
    } else if (product == Type::Of<Texture2D>()) {
        // Not SharedTexture, because the end of this method caches and records the texture under
        // the same key.
        object = MakeTexture(decoded, name);
    } else if (product == Type::Of<Sprite>()) {
        // Also caches the texture under this path as a Texture2D, so loading the file as a texture
        // later gives the one this sprite draws from. The sprite covers it all: a 64 by 32 image
        // gives the rect 0, 0, 64, 32 with the pivot in the middle.
        auto texture = SharedTexture(decoded, decoded.assetPath, source);
        auto sprite = Sprite::Create(
            texture,
            Rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())},
            Vector2{0.5f, 0.5f});
        sprite->SetName(name);
        object = sprite;
    } else if (product == Type::Of<SpriteAtlas>()) {
        object = MakeAtlas(decoded, source, what);
    } else if (product == Type::Of<Prefab>()) {
        SceneSerializer::Context context;
        context.what = what;
        context.rootName = name;
        // Captures the source by reference, so the callback is valid only while the source lives
        // and must not be kept beyond the parse.
        context.loadAsset = [&source](const std::string& path, const Type& type) {
            return source.LoadReference(path, type);
        };
        // A view of the decoded bytes, not a copy; they must stay alive and unchanged while the
        // prefab is parsed.
        std::string_view text(reinterpret_cast<const char*>(decoded.bytes.data()),
                              decoded.bytes.size());
        object = std::make_shared<Prefab>(SceneSerializer::ParsePrefab(text, context));
    } else if (product == Type::Of<AudioClip>()) {
        if (!decoded.audio)
            throw Vorn::FormatException(what + ": holds no sound.");
        object = std::make_shared<AudioClip>(name, *decoded.audio);
    } else if (product == Type::Of<AssetBundleManifest>()) {
        std::string_view text(reinterpret_cast<const char*>(decoded.bytes.data()),
                              decoded.bytes.size());
        auto manifest = AssetBundleManifest::Parse(text, what);
        // Parse gives every manifest the same fixed name; here it takes its file's name like the
        // other assets.
        manifest->SetName(name);
        object = manifest;
    } else {
        throw Vorn::FormatException(what + ": cannot be loaded as " + product.name() + ".");
    }
    // Reached only when building succeeded, so a failed load caches nothing under this path and
    // product.
    source.Cache(decoded.assetPath, product, object);
    RecordOrigin(object, {decoded.file.stem, product.name(), "", ""});
    return object;
}

// Gives a copy of the record, or nothing for an object not made here. A lookup can erase a stale
// record, so it counts as a write to the map.
std::optional<AssetOrigin> OriginOf(const Object& object) {
    auto it = Origins().find(object.GetInstanceID());
    if (it == Origins().end())
        return std::nullopt;
    auto live = it->second.object.lock();
    // Comparing addresses guards against a record left by another object with the same ID; an
    // expired pointer locks to null and fails the test too.
    if (live.get() != &object) {
        Origins().erase(it);
        return std::nullopt;
    }
    return it->second.origin;
}

}  // namespace Engine
