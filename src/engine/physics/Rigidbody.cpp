/*
 * Places a body by writing its transform's position directly.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/Transform.h"

namespace Engine {

void Rigidbody::MovePosition(Vector3 position) {
    if (auto t = transform())
        t->SetPosition(position);
}

}  // namespace Engine
