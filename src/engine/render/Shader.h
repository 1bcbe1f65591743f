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

    // Whether the device runs this shader; a device profile or a test turns it off.
    bool isSupported() const { return _supported; }
    void SetSupported(bool supported) { _supported = supported; }

    std::string TypeName() const override { return "Shader"; }

private:
    bool _supported = true;
};

}  // namespace Engine
