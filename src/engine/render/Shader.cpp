/*
 * Keeps one shader per name in a static map, so repeated requests for a name share it.
 */
#include "engine/render/Shader.h"

#include <map>

namespace Engine {

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    static std::map<std::string, std::shared_ptr<Shader>> shaders;
    auto& shader = shaders[name];
    if (!shader)
        shader = std::make_shared<Shader>(name);
    return shader;
}

}  // namespace Engine
