/*
 * Links a path node with its neighbours and fills the car's node list, once per node.
 */
#include "world/NodeScript.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "world/CarPath.h"

void NodeScript::Prepare() {
    if (_prepared)
        return;
    _prepared = true;
    auto self = sceneObject();
    ThisNodeClass = {self, Speed};
    auto car = Engine::Object::IsNull(Car) ? nullptr : Car->GetComponent<CarPath>();
    if (!car)
        return;
    // A node the car already lists leaves links and list alone; that includes siblings prepared
    // after the list was filled below.
    if (std::find(car->Nodes.begin(), car->Nodes.end(), self) != car->Nodes.end())
        return;

    if (!Engine::Object::IsNull(AftNode)) {
        auto after = AftNode->GetComponent<NodeScript>();
        if (after && after->BefNode != self)
            after->BefNode = self;
    }
    if (!Engine::Object::IsNull(BefNode)) {
        auto before = BefNode->GetComponent<NodeScript>();
        if (before && before->AftNode != self)
            before->AftNode = self;
    }
    if (Engine::Object::IsNull(car->NodeParent))
        return;
    // Rebuilt whole in child order, so the order under NodeParent becomes the list order;
    // iterators into Nodes do not survive this.
    car->Nodes.clear();
    for (const auto& child : car->NodeParent->transform()->children())
        car->Nodes.push_back(child->sceneObject());
}
