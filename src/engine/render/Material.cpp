/*
 * Stores keywords and named values, and answers a lookup for an unset property with a default
 * instead of an error. Colours, floats, textures and tilings sit in separate maps, so one name can
 * have an entry in each. Lookups use find and so never add entries.
 */
#include "engine/render/Material.h"

#include <algorithm>

#include "engine/render/Shader.h"

namespace Engine {

// A null shader is accepted and leaves the name as the base class set it.
Material::Material(std::shared_ptr<Shader> shader) : _shader(std::move(shader)) {
    if (_shader)
        SetName(_shader->name());
}

std::shared_ptr<Material> Material::Clone() const {
    // The constructor names the copy after the shader, so the material's own name has to be set
    // afterwards. The maps are copied, but the shader and the textures in them stay shared with
    // the original.
    auto copy = std::make_shared<Material>(_shader);
    copy->SetName(name());
    copy->_renderQueue = _renderQueue;
    copy->_keywords = _keywords;
    copy->_colors = _colors;
    copy->_floats = _floats;
    copy->_textures = _textures;
    copy->_textureScales = _textureScales;
    return copy;
}

void Material::EnableKeyword(const std::string& keyword) {
    // Keeps each keyword in the list once, in the order of enabling.
    if (!IsKeywordEnabled(keyword))
        _keywords.push_back(keyword);
}

void Material::DisableKeyword(const std::string& keyword) {
    std::erase(_keywords, keyword);
}

bool Material::IsKeywordEnabled(const std::string& keyword) const {
    return std::find(_keywords.begin(), _keywords.end(), keyword) != _keywords.end();
}

Color Material::GetColor(const std::string& property) const {
    auto it = _colors.find(property);
    return it == _colors.end() ? Color::white() : it->second;
}

float Material::GetFloat(const std::string& property) const {
    auto it = _floats.find(property);
    return it == _floats.end() ? 0.0f : it->second;
}

std::shared_ptr<Object> Material::GetTexture(const std::string& property) const {
    auto it = _textures.find(property);
    return it == _textures.end() ? nullptr : it->second;
}

Vector2 Material::GetTextureScale(const std::string& property) const {
    auto it = _textureScales.find(property);
    return it == _textureScales.end() ? Vector2::one() : it->second;
}

// Looks at the stored values, not at the shader. A texture set to null counts as present; a tiling
// alone does not.
bool Material::HasProperty(const std::string& property) const {
    return _colors.count(property) || _floats.count(property) || _textures.count(property);
}

}  // namespace Engine
