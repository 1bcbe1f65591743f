#include "util/ScriptExports.h"

#include "binding/Binding.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"
#include "util/Utility.h"

namespace Vorn {

void OpenUtilScriptExports(Vorn::Script::Binding::LuaState& state) {
    state.Module("")
        .Class<Utility>("Utility")
        .Constructor<>()
        // UI_LAYER, UI_SCENE, EVERYTHING_LAYER (read)
        .Constant("UI_LAYER", Utility::UI_LAYER)
        .Constant("UI_SCENE", Utility::UI_SCENE)
        .Constant("EVERYTHING_LAYER", Utility::EVERYTHING_LAYER)
        // GetTransformInChildren(parent, childName) -> Transform | nil
        .StaticMethod("GetTransformInChildren", &Utility::GetTransformInChildren)
        // AddMaterialsToEnd(smr, {materials}), RemoveMaterialsInEnd(smr, n)
        .StaticMethod("AddMaterialsToEnd", &Utility::AddMaterialsToEnd)
        .StaticMethod("RemoveMaterialsInEnd", &Utility::RemoveMaterialsInEnd)
        // RemoveMaterial(renderer, material), RemoveMaterials(renderer, {materials})
        .StaticMethod("RemoveMaterial", &Utility::RemoveMaterial)
        .StaticMethod("RemoveMaterials", &Utility::RemoveMaterials)
        // GetWorldCorners(rectTransform) -> {bl, tl, tr, br} | nil
        .StaticMethod("GetWorldCorners",
                      [](const std::shared_ptr<Engine::UI::RectTransform>& rect)
                          -> std::optional<std::vector<Engine::Vector3>> {
                          auto corners = Utility::GetWorldCorners(rect);
                          if (!corners)
                              return std::nullopt;
                          return std::vector<Engine::Vector3>(corners->begin(), corners->end());
                      })
        // GetAllLayerExcludeUI() -> mask
        .StaticMethod("GetAllLayerExcludeUI", &Utility::GetAllLayerExcludeUI)
        // IsSceneObjectNull(go), IsTransformNull(tr), IsObjectNull(obj) -> bool
        .StaticMethod("IsSceneObjectNull", &Utility::IsSceneObjectNull)
        .StaticMethod("IsTransformNull", &Utility::IsTransformNull)
        .StaticMethod("IsObjectNull", &Utility::IsObjectNull)
        // EnumToNum(value) -> number (enumerations already are numbers in scripts)
        .StaticMethod("EnumToNum", [](double value) { return static_cast<std::int32_t>(value); })
        // Object2String(obj) -> "name (Type)" | ""
        .StaticMethod("Object2String", &Utility::Object2String)
        // SetMaterialUniqueName(material) -> suffix; GetMaterialByName(renderer, name)
        .StaticMethod("SetMaterialUniqueName", &Utility::SetMaterialUniqueName)
        .StaticMethod("GetMaterialByName", &Utility::GetMaterialByName)
        // Regex_IsMatch(input, pattern) -> bool
        .StaticMethod("Regex_IsMatch",
                      [](const std::string& input, const std::string& pattern) {
                          return Utility::Regex_IsMatch(input, pattern);
                      })
        // FileReadAllText(name) -> text; FileWriteAllText(name, text): under the persistent data
        // folder
        .StaticMethod("FileReadAllText", &Utility::FileReadAllText)
        .StaticMethod("FileWriteAllText", &Utility::FileWriteAllText)
        // ColorHx16ToRGBA("rrggbb[aa]") -> RGBA; RGBAToColorHx16(r, g, b, a) -> "rrggbbaa"
        .StaticMethod("ColorHx16ToRGBA",
                      [](const std::string& text) { return Utility::ColorHx16ToRGBA(text); })
        .StaticMethod("RGBAToColorHx16", &Utility::RGBAToColorHx16)
        .End();
    // Utility.RGBA: r, g, b, a (0..255)
    state.Module("Utility")
        .Class<Utility::RGBA>("RGBA")
        .Field("r", &Utility::RGBA::r)
        .Field("g", &Utility::RGBA::g)
        .Field("b", &Utility::RGBA::b)
        .Field("a", &Utility::RGBA::a)
        .Equality()
        .End();
}

}  // namespace Vorn
