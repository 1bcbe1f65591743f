#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Small helpers offered to the scripts: layer masks, enumeration numbers,
// regular expressions, colour texts and files in the persistent data folder.
// Main thread only (the file helpers may run anywhere).
namespace Engine {
class Material;
class Object;
class Renderer;
class SceneObject;
class SkinnedMeshRenderer;
class Transform;
struct Vector3;
namespace UI {
class RectTransform;
}
}  // namespace Engine

namespace Vorn {

class Utility {
public:
    static constexpr std::int32_t UI_LAYER = 1 << 5;
    static constexpr std::int32_t UI_SCENE = 1 << 16;
    static constexpr std::int32_t EVERYTHING_LAYER = -1;

    struct RGBA {
        std::uint8_t r = 0;
        std::uint8_t g = 0;
        std::uint8_t b = 0;
        std::uint8_t a = 255;
        bool operator==(const RGBA&) const = default;
    };

    // Depth first, parent before children, children in order; absent for an absent
    // parent or an empty name.
    static std::shared_ptr<Engine::Transform> GetTransformInChildren(
        const std::shared_ptr<Engine::Transform>& parent, const std::string& childName);

    // The renderer's own materials followed by `materials` become its own list.
    static std::shared_ptr<Engine::SkinnedMeshRenderer> AddMaterialsToEnd(
        const std::shared_ptr<Engine::SkinnedMeshRenderer>& smr,
        const std::vector<std::shared_ptr<Engine::Material>>& materials);
    // Drops the last `removeLength` own materials; nothing when that is all of them or more.
    static std::shared_ptr<Engine::SkinnedMeshRenderer> RemoveMaterialsInEnd(
        const std::shared_ptr<Engine::SkinnedMeshRenderer>& smr, int removeLength);
    // Removes the last occurrence from the shared material list, if there is one.
    static void RemoveMaterial(const std::shared_ptr<Engine::Renderer>& renderer,
                               const std::shared_ptr<Engine::Material>& material);
    static void RemoveMaterials(const std::shared_ptr<Engine::Renderer>& renderer,
                                const std::vector<std::shared_ptr<Engine::Material>>& materials);
    // World corners (bottom left, top left, top right, bottom right); absent for
    // an absent or destroyed rect transform.
    static std::optional<std::array<Engine::Vector3, 4>> GetWorldCorners(
        const std::shared_ptr<Engine::UI::RectTransform>& rectTransform);
    // Appends the real time since start-up to the material's name; returns what it appended.
    static std::string SetMaterialUniqueName(const std::shared_ptr<Engine::Material>& material);
    // The first own material whose name contains `name`.
    static std::shared_ptr<Engine::Material> GetMaterialByName(
        const std::shared_ptr<Engine::Renderer>& renderer, const std::string& name);

    static bool IsSceneObjectNull(const std::shared_ptr<Engine::SceneObject>& go);
    static bool IsTransformNull(const std::shared_ptr<Engine::Transform>& tr);
    static bool IsObjectNull(const std::shared_ptr<Engine::Object>& obj);
    // "name (Type)", or the empty string for an absent object.
    static std::string Object2String(const std::shared_ptr<Engine::Object>& obj);

    // Files named relative to the persistent data folder; a name that leads
    // outside it is refused with ArgumentException. A missing file reads as "".
    static std::string FileReadAllText(const std::string& fileName);
    // UTF-8 without a byte-order mark, replacing the file.
    static void FileWriteAllText(const std::string& fileName, const std::string& content);

    static std::int32_t GetAllLayerExcludeUI() { return EVERYTHING_LAYER & ~(UI_LAYER | UI_SCENE); }

    template <class E>
    requires std::is_enum_v<E>
    static std::int32_t EnumToNum(E value) { return static_cast<std::int32_t>(value); }

    static bool Regex_IsMatch(std::string_view input, std::string_view pattern);

    // "rrggbb" or "rrggbbaa"; alpha is 255 for a six-character text.
    static RGBA ColorHx16ToRGBA(std::string_view colorHx16toRGB);
    // Lower-case "rrggbbaa".
    static std::string RGBAToColorHx16(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                       std::uint8_t a);
};

}  // namespace Vorn
