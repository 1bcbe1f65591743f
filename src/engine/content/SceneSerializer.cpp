/*
 * Turns the JSON of scenes and prefabs into trees of node descriptions, builds live objects from
 * those, brings live trees up to a changed description, copies live trees and writes them back out
 * as JSON. Parsing loads assets at once but keeps references inside the tree as paths, because no
 * object exists yet. Building therefore takes two passes: first every object and component is
 * created and indexed by path, then the fields are set with the paths resolved. The update of a
 * live tree shares that builder and its index, with the live objects entered first. In all of
 * these the new root stays inactive until its fields are set, so its components start with their
 * final values.
 */
#include "engine/content/SceneSerializer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <typeindex>

#include "engine/Behaviour.h"
#include "engine/Debug.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/content/AssetReader.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/ContentJson.h"
#include "engine/content/Sprite.h"
#include "engine/content/SpriteAtlas.h"
#include "engine/content/SpriteAtlasManager.h"

namespace Engine {

using ContentJson::Json;

namespace {

// ---- reading ----------------------------------------------------------------

struct Reader {
    // Held by reference, so a Reader must not outlive the context it was given; both parse
    // functions use theirs only within the call.
    const SceneSerializer::Context& context;

    std::string Where(const std::string& path) const {
        return context.what + ": " + (path.empty() ? std::string("(root)") : path);
    }

    // Takes whole and fractional JSON numbers alike, so 1 and 1.5 both pass. A nullopt here is
    // silent; the caller logs it with the form the field expects.
    std::optional<float> Number(const Json& v) const {
        if (!v.is_number())
            return std::nullopt;
        double d = v.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        return static_cast<float>(d);
    }

    // Reads an array of `count` numbers (or of one of `counts`).
    std::optional<std::vector<float>> Numbers(const Json& v,
                                              std::initializer_list<std::size_t> counts) const {
        if (!v.is_array())
            return std::nullopt;
        // The length has to equal one of the listed counts exactly: with {3, 4}, arrays of 3 and 4
        // pass while 2 or 5 give nullopt. Callers index the result without further checks and rely
        // on this.
        bool sized = false;
        for (std::size_t c : counts)
            sized = sized || v.size() == c;
        if (!sized)
            return std::nullopt;
        std::vector<float> out;
        for (const auto& e : v) {
            auto n = Number(e);
            // One entry that is no number rejects the whole array, so a vector is never filled in
            // part.
            if (!n)
                return std::nullopt;
            out.push_back(*n);
        }
        return out;
    }

    // Converts one JSON value to a field value; nullopt (after logging) when it does not fit.
    std::optional<Variant> Convert(const Json& v, FieldType type, const FieldInfo& field,
                                   const std::string& where, int depth) const {
        // Logs the mismatch and yields nullopt in one go, so each case can leave with a single
        // return. Callers must not log the same failure again.
        auto bad = [&](const std::string& expected) -> std::optional<Variant> {
            Debug::LogError(where + ": field '" + field.name + "' needs " + expected + ", not " +
                            v.dump() + ".");
            return std::nullopt;
        };
        switch (type) {
            case FieldType::Bool:
                if (!v.is_boolean())
                    return bad("true or false");
                return Variant(v.get<bool>());
            case FieldType::Int:
                if (v.is_number_integer())
                    return Variant(v.get<std::int64_t>());
                // A number written with a fraction part is accepted when it is whole: 3.0 becomes
                // 3, while 3.5 is refused. The 9e18 bound lies below the int64 limit of about
                // 9.22e18, which keeps the cast defined.
                if (v.is_number_float()) {
                    double d = v.get<double>();
                    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9e18) {
                        return Variant(static_cast<std::int64_t>(d));
                    }
                }
                return bad("an integer");
            case FieldType::Float: {
                auto n = Number(v);
                if (!n)
                    return bad("a number");
                // The value passes through float before it is widened again, so it carries float
                // precision: 0.1 in the file arrives as about 0.100000001.
                return Variant(static_cast<double>(*n));
            }
            case FieldType::String:
                if (!v.is_string())
                    return bad("a string");
                return Variant(v.get<std::string>());
            case FieldType::Vector2: {
                auto n = Numbers(v, {2});
                if (!n)
                    return bad("[x, y]");
                return Variant(Vector2{(*n)[0], (*n)[1]});
            }
            case FieldType::Vector3: {
                auto n = Numbers(v, {3});
                if (!n)
                    return bad("[x, y, z]");
                return Variant(Vector3{(*n)[0], (*n)[1], (*n)[2]});
            }
            case FieldType::Vector4: {
                auto n = Numbers(v, {4});
                if (!n)
                    return bad("[x, y, z, w]");
                return Variant(Vector4{(*n)[0], (*n)[1], (*n)[2], (*n)[3]});
            }
            case FieldType::Quaternion: {
                auto n = Numbers(v, {3, 4});
                if (!n)
                    return bad("[x, y, z, w] or Euler angles [x, y, z]");
                // The length decides the meaning: three numbers are Euler angles handed to
                // Quaternion::Euler, four are taken as raw x, y, z, w without being normalized
                // here.
                if (n->size() == 3)
                    return Variant(Quaternion::Euler((*n)[0], (*n)[1], (*n)[2]));
                return Variant(Quaternion{(*n)[0], (*n)[1], (*n)[2], (*n)[3]});
            }
            case FieldType::Color: {
                auto n = Numbers(v, {3, 4});
                if (!n)
                    return bad("[r, g, b] or [r, g, b, a]");
                // Three numbers leave alpha out, which then counts as 1, so [1, 0, 0] is an opaque
                // red.
                return Variant(Color{(*n)[0], (*n)[1], (*n)[2], n->size() == 4 ? (*n)[3] : 1.0f});
            }
            case FieldType::Rect: {
                auto n = Numbers(v, {4});
                if (!n)
                    return bad("[x, y, width, height]");
                return Variant(Rect{(*n)[0], (*n)[1], (*n)[2], (*n)[3]});
            }
            case FieldType::Enum:
                // An integer is taken as it stands, without a check against the names, so values
                // that have no name can still be given. Writer relies on this for such values.
                if (v.is_number_integer())
                    return Variant(v.get<std::int64_t>());
                if (v.is_string()) {
                    for (std::size_t i = 0; i < field.enumNames.size(); ++i) {
                        // A name stands for its index in enumNames, so with the names A, (empty),
                        // C the string "C" gives 2. Empty entries mark values without a name and
                        // are skipped, so an empty string matches none of them.
                        if (!field.enumNames[i].empty() &&
                            field.enumNames[i] == v.get<std::string>()) {
                            return Variant(static_cast<std::int64_t>(i));
                        }
                    }
                }
                return bad("one of its names or an integer");
            case FieldType::Object:
                return ConvertObject(v, field, where);
            case FieldType::List: {
                if (!v.is_array())
                    return bad("an array");
                // Depth starts at 0 for a component's field and grows by one per list or record. A
                // list of records uses depths 0 and 1, and a list inside such a record uses 2; a
                // further list or record below that would be at 3 and is refused. This also ends
                // the recursion when a list's element type is itself a list.
                if (depth > 2)
                    return bad("a flat array");
                VariantList list;
                for (const auto& e : v) {
                    // The elements are read with the list's own field description, which supplies
                    // their enum names, object type or record members. One element that does not
                    // fit drops the whole list, so the remaining ones never shift to other
                    // indexes.
                    auto element = Convert(e, field.elementType, field, where, depth + 1);
                    if (!element)
                        return std::nullopt;
                    list.push_back(std::move(*element));
                }
                return Variant(std::move(list));
            }
            case FieldType::Record: {
                if (!v.is_object())
                    return bad("an object of named values");
                if (depth > 2)
                    return bad("a record without records inside");
                // A member that does not fit is left out (and told); the record stays.
                VariantRecord record;
                for (const auto& item : v.items()) {
                    const std::string& key = item.key();
                    const auto& member = item.value();
                    auto it = std::find_if(field.recordFields.begin(), field.recordFields.end(),
                                           [&](const FieldInfo& f) { return f.name == key; });
                    if (it == field.recordFields.end()) {
                        Debug::LogWarning(where + ": field '" + field.name + "' has no member '" +
                                          key + "'.");
                        continue;
                    }
                    // From here on the member's own description applies, not the record's, so its
                    // type, enum names and object type are the ones checked.
                    if (auto converted =
                            Convert(member, it->type, *it, where + ": " + field.name, depth + 1)) {
                        record.push_back({key, std::move(*converted)});
                    }
                }
                return Variant(std::move(record));
            }
        }
        return std::nullopt;
    }

    // Reads the object forms in a fixed order: "ref", then "asset", then "atlas"; if several keys
    // are present, the first of these decides. A reference is only stored as a path for
    // Builder::Resolve, while assets and sprites are fetched here and checked against the field's
    // type.
    std::optional<Variant> ConvertObject(const Json& v, const FieldInfo& field,
                                         const std::string& where) const {
        const Type& wanted = field.objectType ? *field.objectType : Type::Of<Object>();
        auto fail = [&](const std::string& why) -> std::optional<Variant> {
            Debug::LogError(where + ": field '" + field.name + "': " + why + ".");
            return std::nullopt;
        };
        // An explicit null is a value and will be set on the field. That differs from nullopt,
        // which leaves the field out and the component with what it had.
        if (v.is_null())
            return Variant(nullptr);
        if (!v.is_object())
            return fail(
                "needs null, {\"ref\": ...}, {\"asset\": ...} or {\"atlas\": ..., \"sprite\": "
                "...}");
        try {
            if (v.contains("ref")) {
                // Whether the path exists, and whether the target suits the field, cannot be known
                // yet; both are checked in Builder::Resolve once the tree is built.
                TreeReference reference;
                reference.path = ContentJson::String(v, "ref", where);
                reference.component = ContentJson::String(v, "component", where);
                return Variant(std::move(reference));
            }
            if (v.contains("asset")) {
                std::string path = ContentJson::String(v, "asset", where);
                // Without "type" the asset is requested as the field's own type. With it the named
                // type is requested instead, which a field of a broad type may need, but the
                // result must still be an instance of what the field wants.
                const Type* type = &wanted;
                if (v.contains("type")) {
                    type = FindAssetType(ContentJson::String(v, "type", where));
                    if (!type)
                        return fail("unknown asset type " + v["type"].dump());
                }
                // A context without a loader is allowed; every asset then counts as missing, which
                // is logged, and the field is left out.
                auto asset = context.loadAsset ? context.loadAsset(path, *type) : nullptr;
                if (Object::IsNull(asset))
                    return fail("the asset '" + path + "' (" + type->name() + ") is missing");
                if (!wanted.IsInstance(*asset))
                    return fail("the asset '" + path + "' is no " + wanted.name());
                return Variant(asset);
            }
            if (v.contains("atlas")) {
                std::string tag = ContentJson::String(v, "atlas", where);
                std::string spriteName = ContentJson::String(v, "sprite", where);
                auto atlas = SpriteAtlasManager::RequestAtlas(tag);
                if (!atlas)
                    return fail("no sprite atlas '" + tag + "' is available");
                auto sprite = atlas->GetSprite(spriteName);
                if (!sprite)
                    return fail("the sprite atlas '" + tag + "' has no sprite '" + spriteName +
                                "'");
                if (!wanted.IsInstance(*sprite))
                    return fail("a sprite is no " + wanted.name());
                return Variant(sprite);
            }
        } catch (const Vorn::FormatException& e) {
            // A malformed key or a format error while loading costs just this field. Without the
            // catch it would abort the parsing of the whole tree.
            return fail(e.what());
        }
        return fail("needs \"ref\", \"asset\" or \"atlas\"");
    }

    // Returns pairs of field description and converted value. The descriptions are pointers into
    // the type's field list, so that list must stay in place as long as the node is used. Fields
    // that are absent, unknown or unfit get no pair, and the component keeps the value it was
    // created with.
    FieldValues Fields(const Json& component, const ComponentTypeInfo& info,
                       const std::string& where) const {
        FieldValues values;
        auto it = component.find("fields");
        if (it == component.end())
            return values;
        // A wrong shape of the whole block throws and ends the parse, whereas a single bad field
        // is only logged and skipped.
        if (!it->is_object())
            throw ContentJson::Error(where, info.name + ": \"fields\" must be an object");
        for (const auto& [key, value] : it->items()) {
            const FieldInfo* field = info.FindField(key);
            if (!field) {
                Debug::LogWarning(where + ": " + info.name + " has no field '" + key + "'.");
                continue;
            }
            if (auto converted = Convert(value, field->type, *field, where + ": " + info.name, 0)) {
                values.emplace_back(field, std::move(*converted));
            }
        }
        return values;
    }

    // Describes one object and, by recursion, its children. Errors in structure throw and stop the
    // whole parse; an unknown or unusable component is logged and skipped, and the rest of the
    // object is kept.
    PrefabNode Node(const Json& json, const std::string& path, int depth) const {
        std::string where = Where(path);
        // Bounds the recursion, so deeply nested input ends in an error rather than in an
        // exhausted stack.
        if (depth > ContentJson::MAX_DEPTH)
            throw ContentJson::Error(where, "the tree is too deep");
        if (!json.is_object())
            throw ContentJson::Error(where, "an object must be a JSON object");
        PrefabNode node;
        // Depth 0 occurs only for the root of a prefab, which takes its name from the context when
        // the file gives none. Scene roots start at depth 1 and so fall back to "GameObject" like
        // any child.
        node.name =
            ContentJson::String(json, "name", where, depth == 0 ? context.rootName : "GameObject");
        node.active = ContentJson::Bool(json, "active", where, true);
        node.tag = ContentJson::String(json, "tag", where, "Untagged");
        std::int64_t layer = ContentJson::Int(json, "layer", where, 0);
        // Checked while the value is still 64 bits wide, so a huge number cannot shrink into the
        // valid range when it is cast to int.
        if (layer < 0 || layer > 31)
            throw ContentJson::Error(where, "\"layer\" must be 0..31");
        node.layer = static_cast<int>(layer);
        for (const auto& component : ContentJson::Array(json, "components", where)) {
            if (!component.is_object())
                throw ContentJson::Error(where, "a component must be a JSON object");
            std::string typeName = ContentJson::String(component, "type", where);
            if (typeName.empty())
                throw ContentJson::Error(where, "a component needs a \"type\"");
            const ComponentTypeInfo* info = ComponentRegistry::Instance().Find(typeName);
            if (!info) {
                Debug::LogError(where + ": unknown component type '" + typeName + "'.");
                continue;
            }
            // The transform is kept apart from the other components because the object is created
            // with it: its type selects the create function in Builder::Create. It may stand
            // anywhere in the array, and the first one counts.
            if (info->isTransform) {
                if (node.transformType) {
                    Debug::LogError(where + ": a second transform (" + typeName + ") is ignored.");
                    continue;
                }
                node.transformType = info;
                node.transformFields = Fields(component, *info, where);
                continue;
            }
            // Builder::Create and TreeUpdater::Components call add without testing it, so a type
            // that lacks it must be dropped here.
            if (!info->add) {
                Debug::LogError(where + ": the component type '" + typeName + "' cannot be added.");
                continue;
            }
            PrefabComponent entry;
            entry.type = info;
            entry.enabled = ContentJson::Bool(component, "enabled", where, true);
            entry.fields = Fields(component, *info, where);
            node.components.push_back(std::move(entry));
        }
        const Json& children = ContentJson::Array(json, "children", where);
        for (std::size_t i = 0; i < children.size(); ++i) {
            std::string childName = NameForPath(children[i], i);
            // Paths leave out the prefab's root: a child is "Body" and its child "Body/Arm". The
            // path serves messages; references are matched against the paths that Builder forms
            // from node names.
            node.children.push_back(
                Node(children[i], path.empty() ? childName : path + "/" + childName, depth + 1));
        }
        return node;
    }

    // An object's name as messages show its place; "#<index>" until it has a good one.
    static std::string NameForPath(const Json& object, std::size_t index) {
        // A missing name gives the same default as Node does for a child, so messages show the
        // name the object will really get. A name that is no string yields the index form, for
        // example "#2" for the third entry.
        if (object.is_object()) {
            auto it = object.find("name");
            if (it == object.end())
                return "GameObject";
            if (it->is_string())
                return it->get<std::string>();
        }
        return "#" + std::to_string(index);
    }
};

// ---- building -----------------------------------------------------------------

struct BuiltObject {
    std::shared_ptr<SceneObject> object;
    // Pairs each description with the component made from it, for the later pass that sets fields.
    // The descriptions are pointers into the PrefabNode tree, which must therefore outlive the
    // builder's work.
    std::vector<std::pair<const PrefabComponent*, std::shared_ptr<Component>>> components;
    // Null marks an object that was already live before an update; ApplyAll passes over it.
    const PrefabNode* node = nullptr;
};

struct Builder {
    // The pointers are borrowed from `built`, whose entries are allocated one by one, so they stay
    // valid while that vector grows.
    std::map<std::string, BuiltObject*> byPath;  // first object of a path wins
    std::vector<std::unique_ptr<BuiltObject>> built;

    // First pass: makes the object, its components and its whole subtree, but sets no component
    // field yet, since a reference may name an object created later. Call ApplyAll afterwards.
    std::shared_ptr<SceneObject> Create(const PrefabNode& node,
                                        const std::shared_ptr<Transform>& parent,
                                        const std::string& path) {
        auto object = node.transformType ? node.transformType->create(node.name)
                                         : SceneObject::Create(node.name);
        // A child joins its parent before it gets components, and a root is switched off before it
        // gets any. Everything below thus hangs under an inactive root, and child objects can take
        // their own active flag at once without becoming active in the tree.
        if (parent) {
            object->transform()->SetParent(parent, false);
            object->SetActive(node.active);
        } else {
            object->SetActive(false);
        }
        object->SetTag(node.tag);
        object->SetLayer(node.layer);
        auto entry = std::make_unique<BuiltObject>();
        entry->object = object;
        entry->node = &node;
        for (const auto& component : node.components) {
            auto added = component.type->add(*object);
            // The enabled flag applies to behaviours alone; for other components the value read
            // from the file has no effect.
            if (auto behaviour = std::dynamic_pointer_cast<Behaviour>(added))
                behaviour->SetEnabled(component.enabled);
            entry->components.emplace_back(&component, std::move(added));
        }
        // emplace keeps an existing entry, so of two siblings named "Box" a reference to "Box"
        // reaches the first. During an update the live objects are indexed earlier and win over
        // new ones in the same way.
        byPath.emplace(path, entry.get());
        built.push_back(std::move(entry));
        // The parent was added to `built` before its children, so fields are later set from the
        // root downwards. The root's path is empty, which is why a reference with an empty path
        // names the root itself.
        for (const auto& child : node.children)
            Create(child, object->transform(), path.empty() ? child.name : path + "/" + child.name);
        return object;
    }

    // Second half of reading a value: swaps stored paths for live objects, also inside lists and
    // records, and returns other values unchanged. A nullopt has been logged and tells the caller
    // to leave the field alone.
    std::optional<Variant> Resolve(const Variant& value, const FieldInfo& field,
                                   const std::string& where) {
        if (auto* reference = std::get_if<TreeReference>(&value.value)) {
            auto it = byPath.find(reference->path);
            if (it == byPath.end()) {
                Debug::LogError(where + ": field '" + field.name + "': no object '" +
                                reference->path + "' in the tree.");
                return std::nullopt;
            }
            const SceneObject& target = *it->second->object;
            const Type& wanted = field.objectType ? *field.objectType : Type::Of<Object>();
            // With no component named, the field's type decides: the object itself is taken if it
            // fits, otherwise its first component that does. So one "ref" form serves fields that
            // want an object and fields that want one of its components.
            if (reference->component.empty()) {
                if (wanted.IsInstance(target))
                    return Variant(it->second->object);
                for (const auto& component : target.components()) {
                    if (wanted.IsInstance(*component))
                        return Variant(component);
                }
            } else {
                for (const auto& component : target.components()) {
                    const ComponentTypeInfo* info =
                        ComponentRegistry::Instance().FindFor(*component);
                    // The registered name must match exactly, and the component must also suit the
                    // field; if several match, the first is taken.
                    if (info && info->name == reference->component &&
                        wanted.IsInstance(*component)) {
                        return Variant(component);
                    }
                }
            }
            Debug::LogError(
                where + ": field '" + field.name + "': '" + reference->path + "' has no " +
                (reference->component.empty() ? wanted.name() : reference->component) + ".");
            return std::nullopt;
        }
        if (auto* list = std::get_if<VariantList>(&value.value)) {
            VariantList resolved;
            for (std::size_t i = 0; i < list->size(); ++i) {
                const Variant& element = (*list)[i];
                // Records inside a list are resolved member by member and cannot fail as a whole,
                // so they stay in the list. For plain elements a single unresolved reference gives
                // up the entire list.
                if (element.Is<VariantRecord>()) {
                    resolved.push_back(
                        ResolveRecord(element.Get<VariantRecord>(), field,
                                      where + ": " + field.name + "[" + std::to_string(i) + "]"));
                    continue;
                }
                auto r = Resolve(element, field, where);
                if (!r)
                    return std::nullopt;
                resolved.push_back(std::move(*r));
            }
            return Variant(std::move(resolved));
        }
        if (auto* record = std::get_if<VariantRecord>(&value.value))
            return ResolveRecord(*record, field, where + ": " + field.name);
        return value;
    }

    // A member whose reference cannot be resolved becomes null; the rest of the record stays.
    Variant ResolveRecord(const VariantRecord& record, const FieldInfo& field,
                          const std::string& where) {
        VariantRecord resolved;
        for (const auto& entry : record) {
            auto member = std::find_if(field.recordFields.begin(), field.recordFields.end(),
                                       [&](const FieldInfo& f) { return f.name == entry.name; });
            // No description means no object type to check against, so the entry is passed on as
            // it is.
            if (member == field.recordFields.end()) {
                resolved.push_back(entry);
                continue;
            }
            auto r = Resolve(entry.value, *member, where);
            // The member is kept with an empty value rather than dropped, so the setter still sees
            // its name in the record.
            resolved.push_back({entry.name, r ? std::move(*r) : Variant()});
        }
        return Variant(std::move(resolved));
    }

    void Apply(Component& component, const FieldValues& fields, const std::string& where) {
        for (const auto& [field, value] : fields) {
            auto resolved = Resolve(value, *field, where);
            if (!resolved)
                continue;
            try {
                // A setter may throw on a value it does not accept. Catching here per field lets
                // the remaining fields and components still be set.
                field->set(component, *resolved);
            } catch (const std::exception& e) {
                Debug::LogError(where + ": field '" + field->name + "': " + e.what());
            }
        }
    }

    // Second pass, to be run once every object that may be referenced is in the index. Each object
    // gets its transform's fields first and then those of its components in file order.
    void ApplyAll() {
        for (const auto& entry : built) {
            // Objects of a live tree stand in the index for references only.
            if (!entry->node)
                continue;
            std::string where = entry->object->name();
            Apply(*entry->object->transform(), entry->node->transformFields, where);
            for (const auto& [description, component] : entry->components) {
                Apply(*component, description->fields, where + ": " + description->type->name);
            }
        }
    }
};

// ---- updating a live tree -----------------------------------------------------

// The place of items[index] among the items that are like it (same name, same type).
template <class T, class Same>
std::size_t RankAmong(const std::vector<T>& items, std::size_t index, Same same) {
    // Example: in Box, Ball, Box the item at index 2 has rank 1, since one earlier item is like
    // it. Together with NthLike this pairs items of two versions by name or type and by order, not
    // by position.
    std::size_t rank = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (same(items[i], items[index]))
            ++rank;
    }
    return rank;
}

// The item that is like `wanted` and has `rank` namesakes before it; null when none.
template <class T, class Like>
const T* NthLike(const std::vector<T>& items, std::size_t rank, Like like) {
    for (const auto& item : items) {
        // The rank is lowered only on a match, because && stops before it otherwise. With rank 1,
        // the first match lowers it to 0 and the second one is returned.
        if (like(item) && rank-- == 0)
            return &item;
    }
    return nullptr;
}

bool SameType(const PrefabComponent& a, const PrefabComponent& b) {
    // Compares the registry's description pointers, so both nodes must have been parsed against
    // the same registry entries.
    return a.type == b.type;
}
bool SameName(const PrefabNode& a, const PrefabNode& b) {
    return a.name == b.name;
}

// The values of `after` that `before` does not give as they are.
FieldValues ChangedFields(const FieldValues& before, const FieldValues& after) {
    // Fields are matched by their description pointer. One that is given in `before` but not in
    // `after` yields no entry, so the live component keeps its current value. The same holds for
    // unchanged fields, which preserves what the game has set on them.
    FieldValues changed;
    for (const auto& entry : after) {
        auto old = std::find_if(before.begin(), before.end(),
                                [&](const auto& kept) { return kept.first == entry.first; });
        if (old == before.end() || !(old->second == entry.second))
            changed.push_back(entry);
    }
    return changed;
}

// Brings a live tree up to a new version of its prefab: the live objects are
// indexed by path first, so that fields of the new version that name objects
// of the tree reach the live ones; what the new version adds is built beside
// them and attached once every field is set, as a fresh copy wakes.
struct TreeUpdater {
    // A write to a live or newly added component that waits until Finish, because its value may
    // refer to objects the walk has not built yet.
    struct Change {
        std::shared_ptr<Component> component;
        FieldValues fields;
        std::string where;
    };
    // A new subtree, built inactive and without a parent, along with the place and the active flag
    // it will get in Finish.
    struct Attach {
        std::shared_ptr<SceneObject> object;
        std::shared_ptr<Transform> parent;
        int siblingIndex;
        bool active;
    };

    // Its index holds live and new objects side by side, but only the new ones carry a node, so
    // ApplyAll writes to those alone.
    Builder builder;
    std::vector<Change> changes;
    std::vector<Attach> attachments;
    std::vector<std::pair<std::shared_ptr<SceneObject>, bool>> activations;
    std::vector<std::shared_ptr<Object>> removed;

    // Enters the live tree under the same path scheme as Builder::Create, using the names the
    // objects have now. It has to run before Walk, which adds new objects to the same index.
    void Index(const std::shared_ptr<SceneObject>& object, const std::string& path) {
        auto entry = std::make_unique<BuiltObject>();
        entry->object = object;
        builder.byPath.emplace(path, entry.get());
        builder.built.push_back(std::move(entry));
        for (const auto& child : object->transform()->children()) {
            auto childObject = child->sceneObject();
            Index(childObject,
                  path.empty() ? childObject->name() : path + "/" + childObject->name());
        }
    }

    // Compares two descriptions and touches the live object only where they differ, so changes
    // made by the game survive wherever the prefab stayed the same. Tag and layer are set at once;
    // field values, activation and removal are gathered for Finish.
    void Walk(const PrefabNode& before, const PrefabNode& after,
              const std::shared_ptr<SceneObject>& live, const std::string& path) {
        std::string where = path.empty() ? live->name() : path;
        if (before.tag != after.tag)
            live->SetTag(after.tag);
        if (before.layer != after.layer)
            live->SetLayer(after.layer);
        if (before.active != after.active)
            activations.emplace_back(live, after.active);
        Changed(live->transform(), before.transformFields, after.transformFields, where);
        Components(before, after, *live, where);
        Children(before, after, live, path);
    }

    void Changed(const std::shared_ptr<Component>& component, const FieldValues& before,
                 const FieldValues& after, const std::string& where) {
        FieldValues fields = ChangedFields(before, after);
        if (!fields.empty())
            changes.push_back({component, std::move(fields), where});
    }

    static std::shared_ptr<Component> LiveComponent(const SceneObject& live,
                                                    const ComponentTypeInfo& type,
                                                    std::size_t rank) {
        for (const auto& component : live.components()) {
            // Compares the exact runtime type, so a component of a derived class does not count
            // towards the rank.
            if (std::type_index(typeid(*component)) == type.typeIndex && rank-- == 0)
                return component;
        }
        return nullptr;
    }

    // Pairs components by type and rank. With one component of a type before and two after, the
    // first is compared with its old description, while the second has rank 1, finds no
    // counterpart and is added.
    void Components(const PrefabNode& before, const PrefabNode& after, SceneObject& live,
                    const std::string& where) {
        for (std::size_t i = 0; i < after.components.size(); ++i) {
            const PrefabComponent& wanted = after.components[i];
            std::size_t rank = RankAmong(after.components, i, SameType);
            const PrefabComponent* old = NthLike(
                before.components, rank, [&](const auto& c) { return c.type == wanted.type; });
            std::string at = where + ": " + wanted.type->name;
            if (!old) {
                auto added = wanted.type->add(live);
                if (auto behaviour = std::dynamic_pointer_cast<Behaviour>(added))
                    behaviour->SetEnabled(wanted.enabled);
                // A new component has no earlier values to compare with, so all its given fields
                // are queued.
                changes.push_back({added, wanted.fields, at});
                continue;
            }
            // A component the game removed stays removed.
            auto component = LiveComponent(live, *wanted.type, rank);
            if (!component)
                continue;
            if (old->enabled != wanted.enabled) {
                if (auto behaviour = std::dynamic_pointer_cast<Behaviour>(component))
                    behaviour->SetEnabled(wanted.enabled);
            }
            Changed(component, old->fields, wanted.fields, at);
        }
        // Looks for components the new version lacks: with three of a type before and one after,
        // ranks 1 and 2 are removed. A type never gains and loses components in the same update,
        // and nothing is destroyed before Finish, so the additions above do not disturb these
        // ranks.
        for (std::size_t i = 0; i < before.components.size(); ++i) {
            const PrefabComponent& old = before.components[i];
            std::size_t rank = RankAmong(before.components, i, SameType);
            if (NthLike(after.components, rank, [&](const auto& c) { return c.type == old.type; }))
                continue;
            if (auto component = LiveComponent(live, *old.type, rank))
                removed.push_back(component);
        }
    }

    static std::shared_ptr<SceneObject> LiveChild(const SceneObject& live, const std::string& name,
                                                  std::size_t rank) {
        for (const auto& child : live.transform()->children()) {
            auto object = child->sceneObject();
            if (object->name() == name && rank-- == 0)
                return object;
        }
        return nullptr;
    }

    // Children are paired by name and rank. A renamed child therefore counts as a new object plus
    // a removed one: if "Arm" becomes "Limb", a fresh "Limb" is built and the live "Arm" is
    // destroyed. Paired children are updated where they stand and are not reordered.
    void Children(const PrefabNode& before, const PrefabNode& after,
                  const std::shared_ptr<SceneObject>& live, const std::string& path) {
        for (std::size_t i = 0; i < after.children.size(); ++i) {
            const PrefabNode& wanted = after.children[i];
            std::size_t rank = RankAmong(after.children, i, SameName);
            std::string childPath = path.empty() ? wanted.name : path + "/" + wanted.name;
            const PrefabNode* old = NthLike(before.children, rank,
                                            [&](const auto& c) { return c.name == wanted.name; });
            if (!old) {
                // Built without a parent, which keeps it inactive, but indexed under its future
                // path so that references reach it. As it is not yet among the live children,
                // LiveChild still counts only the original ones.
                auto built = builder.Create(wanted, nullptr, childPath);
                attachments.push_back(
                    {built, live->transform(), static_cast<int>(i), wanted.active});
                continue;
            }
            // An object the game destroyed stays destroyed.
            if (auto child = LiveChild(*live, wanted.name, rank))
                Walk(*old, wanted, child, childPath);
        }
        for (std::size_t i = 0; i < before.children.size(); ++i) {
            const PrefabNode& old = before.children[i];
            std::size_t rank = RankAmong(before.children, i, SameName);
            if (NthLike(after.children, rank, [&](const auto& c) { return c.name == old.name; }))
                continue;
            if (auto child = LiveChild(*live, old.name, rank))
                removed.push_back(child);
        }
    }

    // The order matters: fields are set first, while new subtrees are still inactive; then these
    // are attached and activated, then live objects change their active state. Removal comes last,
    // when changed fields no longer hold their old references.
    void Finish() {
        builder.ApplyAll();
        for (const auto& change : changes)
            builder.Apply(*change.component, change.fields, change.where);
        for (const auto& attach : attachments) {
            // The sibling index counts among the parent's children, so the parent is set first.
            // Entries of one parent come in ascending order: to get X, A, Y from a live A, X goes
            // to 0 and then Y to 2.
            attach.object->transform()->SetParent(attach.parent, false);
            attach.object->transform()->SetSiblingIndex(attach.siblingIndex);
            attach.object->SetActive(attach.active);
        }
        for (const auto& [object, active] : activations)
            object->SetActive(active);
        for (const auto& object : removed)
            Object::Destroy(object);
    }
};

// ---- writing ------------------------------------------------------------------

std::string PathIn(const SceneObject& root, const SceneObject& object) {
    // Collects names from the object upwards and joins them in reverse, which gives the form that
    // Builder's index uses, such as "Body/Arm". The root itself gives an empty path. Check IsIn
    // first: for an object outside, the climb runs to the top of another tree.
    std::vector<std::string> names;
    for (auto t = object.transform(); t && t.get() != root.transform().get(); t = t->parent()) {
        names.push_back(t->sceneObject()->name());
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += (path.empty() ? "" : "/") + *it;
    return path;
}

// Climbs the parents until the root's transform turns up; the root counts as inside itself.
bool IsIn(const SceneObject& root, const SceneObject& object) {
    for (auto t = object.transform(); t; t = t->parent()) {
        if (t.get() == root.transform().get())
            return true;
    }
    return false;
}

struct Writer {
    // References are written relative to this object, so a target outside its subtree cannot be
    // written as a "ref".
    const SceneObject& root;

    Json Value(const Variant& value, const FieldInfo& field) const {
        // The branch is chosen at compile time for each type the Variant can hold; the last one is
        // left for TreeReference. The forms match what Reader::Convert accepts.
        return std::visit(
            [&](const auto& v) -> Json {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    return nullptr;
                } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
                    return v;
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    // Enumerations with gaps between their values leave those names empty.
                    if (field.type == FieldType::Enum && v >= 0 &&
                        static_cast<std::size_t>(v) < field.enumNames.size() &&
                        !field.enumNames[static_cast<std::size_t>(v)].empty()) {
                        return field.enumNames[static_cast<std::size_t>(v)];
                    }
                    return v;
                } else if constexpr (std::is_same_v<T, double>) {
                    return v;
                } else if constexpr (std::is_same_v<T, Vector2>) {
                    return Json::array({v.x, v.y});
                } else if constexpr (std::is_same_v<T, Vector3>) {
                    return Json::array({v.x, v.y, v.z});
                } else if constexpr (std::is_same_v<T, Vector4> || std::is_same_v<T, Quaternion>) {
                    return Json::array({v.x, v.y, v.z, v.w});
                } else if constexpr (std::is_same_v<T, Color>) {
                    return Json::array({v.r, v.g, v.b, v.a});
                } else if constexpr (std::is_same_v<T, Rect>) {
                    return Json::array({v.x, v.y, v.width, v.height});
                } else if constexpr (std::is_same_v<T, std::shared_ptr<Object>>) {
                    return ObjectValue(v);
                } else if constexpr (std::is_same_v<T, VariantList>) {
                    Json list = Json::array();
                    // Elements share the list's field description, just as in reading, so a list
                    // of enum values is written by name too.
                    for (const auto& e : v)
                        list.push_back(Value(e, field));
                    return list;
                } else if constexpr (std::is_same_v<T, VariantRecord>) {
                    Json record = Json::object();
                    for (const auto& entry : v) {
                        auto member =
                            std::find_if(field.recordFields.begin(), field.recordFields.end(),
                                         [&](const FieldInfo& f) { return f.name == entry.name; });
                        record[entry.name] = Value(
                            entry.value, member == field.recordFields.end() ? field : *member);
                    }
                    return record;
                } else {
                    return Json{{"ref", v.path}};
                }
            },
            value.value);
    }

    // Tries the possible forms from the nearest outwards: a path if the object lies in the written
    // tree, then the atlas or asset it came from, then a bare description. The tree comes first so
    // that a copy read back refers to its own objects.
    Json ObjectValue(const std::shared_ptr<Object>& object) const {
        if (Object::IsNull(object))
            return nullptr;
        const SceneObject* target = dynamic_cast<const SceneObject*>(object.get());
        auto component = std::dynamic_pointer_cast<Component>(object);
        if (component)
            target = component->sceneObject().get();
        if (target && IsIn(root, *target)) {
            Json ref{{"ref", PathIn(root, *target)}};
            if (component && !dynamic_cast<const Transform*>(component.get())) {
                // An unregistered component is written with the path alone, so reading it back
                // depends on the type of the field.
                if (const ComponentTypeInfo* info =
                        ComponentRegistry::Instance().FindFor(*component)) {
                    ref["component"] = info->name;
                }
            }
            return ref;
        }
        if (auto origin = OriginOf(*object)) {
            if (!origin->atlas.empty())
                return Json{{"atlas", origin->atlas}, {"sprite", origin->sprite}};
            return Json{{"asset", origin->path}, {"type", origin->type}};
        }
        // Not loaded from a file (made by code): named only, and read back as missing.
        return Json{{"object", object->ToString()}};
    }

    Json Fields(const Component& component, const ComponentTypeInfo& info) const {
        Json fields = Json::object();
        for (const auto& field : info.fields) {
            // Node writes this state beside the component's type, where Reader::Node looks for it,
            // so it is left out of the fields.
            if (field.name == "enabled" && dynamic_cast<const Behaviour*>(&component))
                continue;
            fields[field.name] = Value(field.get(component), field);
        }
        return fields;
    }

    // Tag, layer, "enabled" and "children" are written only when they differ from the defaults
    // that Reader::Node fills in, which keeps the output short without changing what is read back.
    Json Node(const SceneObject& object) const {
        Json node{{"name", object.name()}, {"active", object.activeSelf()}};
        if (object.tag() != "Untagged")
            node["tag"] = object.tag();
        if (object.layer() != 0)
            node["layer"] = object.layer();
        Json components = Json::array();
        for (const auto& component : object.components()) {
            const ComponentTypeInfo* info = ComponentRegistry::Instance().FindFor(*component);
            Json entry{{"type", info ? info->name : component->TypeName()}};
            if (auto behaviour = std::dynamic_pointer_cast<Behaviour>(component);
                behaviour && !behaviour->enabled()) {
                entry["enabled"] = false;
            }
            // Without a registry entry there is no list of fields to go by, so just the type name
            // is recorded.
            if (info)
                entry["fields"] = Fields(*component, *info);
            components.push_back(std::move(entry));
        }
        node["components"] = std::move(components);
        Json children = Json::array();
        for (const auto& child : object.transform()->children())
            children.push_back(Node(*child->sceneObject()));
        if (!children.empty())
            node["children"] = std::move(children);
        return node;
    }
};

}  // namespace

// Throws when the JSON or the structure of an object is malformed; bad fields and unknown
// component types are logged and left out. Assets named in fields are loaded during this call.
PrefabNode SceneSerializer::ParsePrefab(std::string_view json, const Context& context) {
    Json root = ContentJson::Parse(json, context.what);
    return Reader{context}.Node(root, "", 0);
}

std::vector<PrefabNode> SceneSerializer::ParseScene(std::string_view json, const Context& context) {
    Json root = ContentJson::Parse(json, context.what);
    if (!root.is_object())
        throw ContentJson::Error(context.what, "a scene must be a JSON object");
    Reader reader{context};
    std::vector<PrefabNode> roots;
    const Json& objects = ContentJson::Array(root, "objects", context.what);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Roots begin at depth 1 with their own name as path, unlike a prefab's root with its
        // empty path, so messages tell the roots of a scene apart.
        roots.push_back(reader.Node(objects[i], Reader::NameForPath(objects[i], i), 1));
    }
    return roots;
}

// References resolve only within this one tree, as each call has its own index. With `activate`
// false the root is returned inactive, whatever the node says, and the caller has to activate it.
std::shared_ptr<SceneObject> SceneSerializer::Build(const PrefabNode& node,
                                                    const std::shared_ptr<Transform>& parent,
                                                    bool activate) {
    Builder builder;
    auto root = builder.Create(node, nullptr, "");
    builder.ApplyAll();
    // Attached only after all fields are set, and activated after that, so components first become
    // active with their values and their place in the tree complete.
    if (parent)
        root->transform()->SetParent(parent, false);
    if (activate)
        root->SetActive(node.active);
    return root;
}

// `before` should describe the version the instance was built from, since only differences between
// the two descriptions are carried over. Nodes are read throughout the call, so neither may change
// while it runs.
void SceneSerializer::Update(SceneObject& instance, const PrefabNode& before,
                             const PrefabNode& after) {
    // Needs an instance that a shared_ptr already owns; otherwise shared_from_this throws
    // std::bad_weak_ptr.
    auto live = std::static_pointer_cast<SceneObject>(instance.shared_from_this());
    TreeUpdater updater;
    updater.Index(live, "");
    updater.Walk(before, after, live, "");
    updater.Finish();
}

// Copies live state rather than the prefab's description, in two passes like Build: first the
// objects and components, then the field values with references turned towards the copies.
std::shared_ptr<SceneObject> SceneSerializer::Clone(const SceneObject& original,
                                                    const std::shared_ptr<Transform>& parent) {
    ComponentRegistry& registry = ComponentRegistry::Instance();
    // Maps each copied object, transform and component to its counterpart; remap consults it to
    // tell inner references from outer ones.
    std::map<const Object*, std::shared_ptr<Object>> copies;
    struct Pending {
        const Component* from;
        std::shared_ptr<Component> to;
        const ComponentTypeInfo* info;
    };
    // Field copies wait here until the whole tree exists, because a field may refer to an object
    // that is copied later.
    std::vector<Pending> pending;

    // Kept in a std::function so that the lambda can call itself for the children.
    std::function<std::shared_ptr<SceneObject>(const SceneObject&,
                                               const std::shared_ptr<Transform>&)>
        copy = [&](const SceneObject& from, const std::shared_ptr<Transform>& under) {
            // Looks up the exact transform type so that the copy gets the same kind. An
            // unregistered one falls back to a plain SceneObject, and its transform's fields are
            // not copied.
            const ComponentTypeInfo* transformInfo =
                registry.Find(std::type_index(typeid(*from.transform())));
            auto object = transformInfo ? transformInfo->create(from.name())
                                        : SceneObject::Create(from.name());
            if (under) {
                object->transform()->SetParent(under, false);
                object->SetActive(from.activeSelf());
            } else {
                object->SetActive(false);
            }
            object->SetTag(from.tag());
            object->SetLayer(from.layer());
            copies[&from] = object;
            copies[from.transform().get()] = object->transform();
            if (transformInfo)
                pending.push_back({from.transform().get(), object->transform(), transformInfo});
            for (const auto& component : from.components()) {
                // The transform was made along with the object and is already queued above; adding
                // it again would give a second one.
                if (component == from.transform())
                    continue;
                const ComponentTypeInfo* info = registry.Find(std::type_index(typeid(*component)));
                if (!info || !info->add) {
                    Debug::LogWarning(from.name() + ": the component " + component->TypeName() +
                                      " is not copied (its type is not registered).");
                    continue;
                }
                auto added = info->add(*object);
                auto fromBehaviour = std::dynamic_pointer_cast<Behaviour>(component);
                if (auto behaviour = std::dynamic_pointer_cast<Behaviour>(added);
                    behaviour && fromBehaviour) {
                    // Set directly here, which is why the field pass below leaves out "enabled"
                    // for behaviours.
                    behaviour->SetEnabled(fromBehaviour->enabled());
                }
                copies[component.get()] = added;
                pending.push_back({component.get(), added, info});
            }
            for (const auto& child : from.transform()->children())
                copy(*child->sceneObject(), object->transform());
            return object;
        };
    auto root = copy(original, nullptr);

    // A reference to something inside the tree becomes its copy, at any depth of lists and
    // records; others stay as they are. A field pointing at a child "Arm" thus points at the new
    // "Arm", while an asset or an outside object is shared with the original.
    std::function<Variant(const Variant&)> remap = [&](const Variant& value) -> Variant {
        if (auto* object = std::get_if<std::shared_ptr<Object>>(&value.value)) {
            auto it = copies.find(object->get());
            return it == copies.end() ? value : Variant(it->second);
        }
        if (auto* list = std::get_if<VariantList>(&value.value)) {
            VariantList out;
            for (const auto& e : *list)
                out.push_back(remap(e));
            return Variant(std::move(out));
        }
        if (auto* record = std::get_if<VariantRecord>(&value.value)) {
            VariantRecord out;
            for (const auto& entry : *record)
                out.push_back({entry.name, remap(entry.value)});
            return Variant(std::move(out));
        }
        return value;
    };
    for (const auto& entry : pending) {
        for (const auto& field : entry.info->fields) {
            if (field.name == "enabled" && dynamic_cast<const Behaviour*>(entry.from))
                continue;
            // Covers reading, remapping and writing, so one failing field is logged and the others
            // are still copied.
            try {
                field.set(*entry.to, remap(field.get(*entry.from)));
            } catch (const std::exception& e) {
                Debug::LogError(original.name() + ": field '" + field.name +
                                "' is not copied: " + e.what());
            }
        }
    }
    if (parent)
        root->transform()->SetParent(parent, false);
    // The copy was inactive until now. It takes the original's own flag, so a copy of an inactive
    // object stays inactive.
    root->SetActive(original.activeSelf());
    return root;
}

// References are written relative to `object`; those to objects further up its tree become an
// origin or a bare description.
std::string SceneSerializer::Dump(const SceneObject& object) {
    return Writer{object}.Node(object).dump(2);
}

std::string SceneSerializer::Dump(const Scene& scene) {
    Json objects = Json::array();
    // Each root gets its own Writer, so a path starts at that root. References from one root's
    // tree into another's are not written as a "ref".
    for (const auto& root : scene.GetRootGameObjects())
        objects.push_back(Writer{*root}.Node(*root));
    return Json{{"name", scene.name()}, {"objects", std::move(objects)}}.dump(2);
}

}  // namespace Engine
