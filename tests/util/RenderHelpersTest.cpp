/*
 * Checks helpers that edit a renderer's material list and ones that apply sorting, shadow or
 * keyword work to a whole object tree. Materials are made by name and compared by name or by
 * pointer, which separates a renderer's own copies from the shared originals. Copies carry the
 * suffix " (Instance)", so the expected names also show which of the two lists a helper worked on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "util/SceneObjectExtension.h"
#include "util/Utility.h"

using Engine::Material;
using Engine::Player;
using Engine::Renderer;
using Engine::SceneObject;
using Engine::Shader;
using Engine::SkinnedMeshRenderer;
using Vorn::SceneObjectExtension;
using Vorn::Utility;

namespace {

// A null `shader` gives a material without a shader, which the keyword dump test needs.
std::shared_ptr<Material> MakeMaterial(const std::string& name, const char* shader = "Standard") {
    auto material = std::make_shared<Material>(shader ? Shader::Find(shader) : nullptr);
    material->SetName(name);
    return material;
}

// Keeps the slot order, so comparisons cover the order of the materials too.
std::vector<std::string> Names(const std::vector<std::shared_ptr<Material>>& materials) {
    std::vector<std::string> names;
    for (const auto& material : materials)
        names.push_back(material->name());
    return names;
}

std::shared_ptr<SceneObject> Child(const std::shared_ptr<SceneObject>& parent,
                                   const std::string& name) {
    auto child = SceneObject::Create(name);
    child->transform()->SetParent(parent->transform());
    return child;
}

}  // namespace

// The existing materials become the renderer's own copies, while the added one goes in as it is:
// same pointer, no suffix. The helper returns the renderer it was given.
TEST(UtilityMaterials, AddToEndUsesTheRenderersOwnList) {
    Player player;
    auto smr = SceneObject::Create("body")->AddComponent<SkinnedMeshRenderer>();
    smr->SetSharedMaterials({MakeMaterial("Skin"), MakeMaterial("Cloth")});
    auto outline = MakeMaterial("Outline");
    EXPECT_EQ(Utility::AddMaterialsToEnd(smr, {outline}), smr);
    EXPECT_EQ(Names(smr->materials()),
              (std::vector<std::string>{"Skin (Instance)", "Cloth (Instance)", "Outline"}));
    EXPECT_EQ(smr->materials().back(), outline);
}

// Materials go from the end, but only while at least one would remain. Removing 2 of 3 leaves "a";
// removing 3 or 9 of 3 changes nothing. A negative length throws.
TEST(UtilityMaterials, RemoveInEndKeepsAllWhenAskedForTooMany) {
    struct Case {
        int removeLength;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, {"a (Instance)", "b (Instance)", "c (Instance)"}},
        {1, {"a (Instance)", "b (Instance)"}},
        {2, {"a (Instance)"}},
        {3, {"a (Instance)", "b (Instance)", "c (Instance)"}},
        {9, {"a (Instance)", "b (Instance)", "c (Instance)"}},
    };
    for (const auto& c : cases) {
        Player player;
        auto smr = SceneObject::Create("body")->AddComponent<SkinnedMeshRenderer>();
        smr->SetSharedMaterials({MakeMaterial("a"), MakeMaterial("b"), MakeMaterial("c")});
        Utility::RemoveMaterialsInEnd(smr, c.removeLength);
        EXPECT_EQ(Names(smr->materials()), c.expected) << "remove " << c.removeLength;
    }
    Player player;
    auto smr = SceneObject::Create("body")->AddComponent<SkinnedMeshRenderer>();
    EXPECT_THROW(Utility::RemoveMaterialsInEnd(smr, -1), Vorn::ArgumentOutOfRangeException);
}

// This helper edits the shared list and searches from the back: {a, b, a, c} without "a" is {a, b,
// c}, not {b, a, c}. Materials match by identity, so a different one with the same name removes
// nothing.
TEST(UtilityMaterials, RemoveTakesTheLastSharedOccurrence) {
    Player player;
    auto renderer = SceneObject::Create("r")->AddComponent<Engine::MeshRenderer>();
    auto a = MakeMaterial("a");
    auto b = MakeMaterial("b");
    auto c = MakeMaterial("c");
    renderer->SetSharedMaterials({a, b, a, c});
    Utility::RemoveMaterial(renderer, a);
    EXPECT_EQ(renderer->sharedMaterials(), (std::vector<std::shared_ptr<Material>>{a, b, c}));
    Utility::RemoveMaterial(renderer, MakeMaterial("a"));  // another material of the same name
    EXPECT_EQ(renderer->sharedMaterials().size(), 3u);
    // Each listed material is removed in turn, and their order need not match the slots.
    Utility::RemoveMaterials(renderer, {c, a});
    EXPECT_EQ(renderer->sharedMaterials(), (std::vector<std::shared_ptr<Material>>{b}));
}

// The suffix is the player's time, 0.25 + 0.25 = 0.5 here. It is appended to the name and also
// returned by itself.
TEST(UtilityMaterials, UniqueNameAndLookupByPartOfTheName) {
    Player player;
    player.Step(0.25f);
    player.Step(0.25f);
    auto material = MakeMaterial("Glow");
    EXPECT_EQ(Utility::SetMaterialUniqueName(material), "0.5");
    EXPECT_EQ(material->name(), "Glow0.5");

    auto renderer = SceneObject::Create("r")->AddComponent<Engine::MeshRenderer>();
    // "Body" occurs in both names, so the lookup has to settle for the lower slot; "Hair" occurs
    // only in the second.
    renderer->SetSharedMaterials({MakeMaterial("Body"), MakeMaterial("HairBody")});
    auto found = Utility::GetMaterialByName(renderer, "Hair");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name(), "HairBody (Instance)");
    EXPECT_EQ(Utility::GetMaterialByName(renderer, "Body")->name(), "Body (Instance)")
        << "the first that contains it";
    EXPECT_EQ(Utility::GetMaterialByName(renderer, "Eye"), nullptr);
}

// The number is an offset, not a new order: true adds it and false subtracts it. The root goes
// from 3 to 5 and then to 1, the inactive child from 1 to 3 and then to -1. Relative order between
// the particle renderers is thus kept, and the mesh stays at 7.
TEST(SceneObjectExtension, OrderInLayerMovesParticleRenderersOnly) {
    Player player;
    auto root = SceneObject::Create("root");
    root->AddComponent<Engine::ParticleSystem>();
    auto rootRenderer = root->AddComponent<Engine::ParticleSystemRenderer>();
    rootRenderer->SetSortingOrder(3);
    auto hidden = Child(root, "hidden");
    hidden->AddComponent<Engine::ParticleSystem>();
    auto hiddenRenderer = hidden->AddComponent<Engine::ParticleSystemRenderer>();
    hiddenRenderer->SetSortingOrder(1);
    hidden->SetActive(false);
    auto mesh = Child(root, "mesh")->AddComponent<Engine::MeshRenderer>();
    mesh->SetSortingOrder(7);
    Child(root, "bare")->AddComponent<Engine::ParticleSystem>();  // no renderer: skipped

    SceneObjectExtension::SetOrderInLayer(root, 2, true);
    EXPECT_EQ(rootRenderer->sortingOrder(), 5);
    EXPECT_EQ(hiddenRenderer->sortingOrder(), 3) << "inactive objects count";
    EXPECT_EQ(mesh->sortingOrder(), 7);
    SceneObjectExtension::SetOrderInLayer(root, 4, false);
    EXPECT_EQ(rootRenderer->sortingOrder(), 1);
    EXPECT_EQ(hiddenRenderer->sortingOrder(), -1);
}

// Unlike the sorting helper, these skip inactive objects, so the hidden renderer keeps its shadows
// and is absent from the dump.
TEST(SceneObjectExtension, ShadowsAndKeywordDumpCoverActiveRenderers) {
    Player player;
    auto root = SceneObject::Create("hero");
    auto body = root->AddComponent<Engine::MeshRenderer>();
    auto lit = MakeMaterial("lit", "Std/Lit");
    // Keywords are written one after another with no separator, which gives "_FOG_RIM" in the
    // dump.
    lit->EnableKeyword("_FOG");
    lit->EnableKeyword("_RIM");
    body->SetSharedMaterials(
        {lit, MakeMaterial("noShader", nullptr), MakeMaterial("plain", "Unlit")});
    auto hiddenObject = Child(root, "hidden");
    auto hidden = hiddenObject->AddComponent<Engine::MeshRenderer>();
    hidden->SetSharedMaterials({MakeMaterial("h", "Hidden")});
    hiddenObject->SetActive(false);

    SceneObjectExtension::SetReceiveShadows(root, false);
    SceneObjectExtension::SetCastShadows(root, false);
    EXPECT_FALSE(body->receiveShadows());
    EXPECT_EQ(body->shadowCastingMode(), Engine::ShadowCastingMode::Off);
    EXPECT_TRUE(hidden->receiveShadows()) << "inactive renderers are left alone";
    SceneObjectExtension::SetCastShadows(root, true);
    EXPECT_EQ(body->shadowCastingMode(), Engine::ShadowCastingMode::On);

    // The whole renderer makes one log entry: the object's name, then a line per material with its
    // shader and keywords. The material without a shader is left out, and "Unlit" keeps its line
    // although it has no keywords.
    auto log = Engine::CaptureLogSink::Install();
    SceneObjectExtension::DumpShaderKeywords(root);
    EXPECT_EQ(log->Lines(), (std::vector<std::string>{"hero : Std/Lit:_FOG_RIM\nUnlit:\n"}));
}
