#pragma once

#include <memory>
#include <string>

#include "engine/Object.h"

namespace Engine {

// A shader as data: a name that materials refer to. Shaders are shared by name.
class Shader : public Object {
public:
    explicit Shader(std::string name) { SetName(std::move(name)); }
    // The shader of that name, made on first request.
    static std::shared_ptr<Shader> Find(const std::string& name);

    std::string TypeName() const override { return "Shader"; }
};

}  // namespace Engine
