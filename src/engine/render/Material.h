/*
 * Describes how something is to be drawn: a shared shader, a queue number, a keyword list and
 * values looked up by property name. The short accessors for the main colour and main tiling go
 * through the named ones, so both ways read and write the same entry. Setters accept any name, as
 * none of them asks the shader which properties it has.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Object.h"
#include "engine/Vector2.h"

namespace Engine {

class Shader;

// A material as data: a shader, keywords and named properties.
class Material : public Object {
public:
    explicit Material(std::shared_ptr<Shader> shader);
    // A copy with its own properties (a renderer's own material).
    std::shared_ptr<Material> Clone() const;

    std::shared_ptr<Shader> shader() const { return _shader; }
    // Leaves the name, keywords and properties alone; only the constructor takes the name from the
    // shader.
    void SetShader(std::shared_ptr<Shader> shader) { _shader = std::move(shader); }
    int renderQueue() const { return _renderQueue; }
    void SetRenderQueue(int queue) { _renderQueue = queue; }

    // A reference to the live list: enabling or disabling a keyword changes it and can invalidate
    // iterators into it.
    const std::vector<std::string>& shaderKeywords() const { return _keywords; }
    void EnableKeyword(const std::string& keyword);
    void DisableKeyword(const std::string& keyword);
    bool IsKeywordEnabled(const std::string& keyword) const;

    // White while "_Color" is unset, the default of GetColor.
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color color) { SetColor("_Color", color); }
    Color GetColor(const std::string& property) const;
    void SetColor(const std::string& property, Color color) { _colors[property] = color; }
    float GetFloat(const std::string& property) const;
    void SetFloat(const std::string& property, float value) { _floats[property] = value; }
    std::shared_ptr<Object> GetTexture(const std::string& property) const;
    // Passing null keeps an entry under the name, so HasProperty still answers true although
    // GetTexture returns null.
    void SetTexture(const std::string& property, std::shared_ptr<Object> texture) {
        _textures[property] = std::move(texture);
    }
    // Tiling of a texture property (1, 1 unless set); the main texture is "_MainTex".
    Vector2 GetTextureScale(const std::string& property) const;
    void SetTextureScale(const std::string& property, Vector2 scale) {
        _textureScales[property] = scale;
    }
    Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
    void SetMainTextureScale(Vector2 scale) { SetTextureScale("_MainTex", scale); }
    bool HasProperty(const std::string& property) const;

    std::string TypeName() const override { return "Material"; }

private:
    std::shared_ptr<Shader> _shader;
    int _renderQueue = 2000;
    // Holds no duplicates, since EnableKeyword checks before it adds.
    std::vector<std::string> _keywords;
    std::map<std::string, Color> _colors;
    std::map<std::string, float> _floats;
    // Shared ownership: a texture lives at least as long as a material refers to it.
    std::map<std::string, std::shared_ptr<Object>> _textures;
    // Independent of the textures, so a tiling can be set before its texture and survives a change
    // of texture.
    std::map<std::string, Vector2> _textureScales;
};

}  // namespace Engine
