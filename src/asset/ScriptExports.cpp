/*
 * Publishes the engine's content classes and the framework's asset and texture classes to Lua
 * scripts. OpenAssetScriptExports is the entry point: it opens the modules and hands each builder
 * to the function that fills it. Script calls arrive with type names, script delegates and script
 * values. TypeNamed turns a name into the engine's type, and Native wraps a delegate in a native
 * callback, whose std::any parameter Unbox turns back into the script value when the callback
 * runs. No state is kept here between calls.
 */
#include "asset/ScriptExports.h"

#include "asset/AssetManager.h"
#include "asset/AtlasAssetHelper.h"
#include "asset/BundleAssetRef.h"
#include "asset/IAssetRef.h"
#include "asset/IBundleRef.h"
#include "asset/ResourceAssetRef.h"
#include "asset/texture/CombineTextureAssetRef.h"
#include "asset/texture/TextureCombiner.h"
#include "base/Exceptions.h"
#include "binding/Binding.h"
#include "engine/SceneObject.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetBundleManifest.h"
#include "engine/content/AssetReader.h"
#include "engine/content/AsyncOperation.h"
#include "engine/content/Prefab.h"
#include "engine/content/Resources.h"
#include "engine/content/SceneManager.h"
#include "engine/content/Sprite.h"
#include "engine/content/SpriteAtlas.h"
#include "engine/content/TextAsset.h"
#include "engine/content/Texture2D.h"

namespace Vorn::Framework::Asset {

namespace {

using Vorn::Script::Binding::ByteString;
using Vorn::Script::Binding::LuaState;
using Vorn::Script::Binding::ModuleBuilder;
using Vorn::Script::Binding::RegisterDelegate;
using Vorn::Script::Binding::ScriptValue;
using ObjectPtr = std::shared_ptr<Engine::Object>;

// The script forms of the callback types: the parameter is any script value.
using ScriptAssetCallback = Delegate<void(std::shared_ptr<IAssetRef>, ScriptValue)>;
using ScriptObjectCallback = Delegate<void(ObjectPtr, ScriptValue)>;
using ScriptSceneCallback = Delegate<void(bool, float, ScriptValue)>;

// The pointer form of any_cast gives null instead of throwing, so an empty any, or one holding
// another type, reaches the script as a default ScriptValue rather than ending the callback with
// an exception.
ScriptValue Unbox(const std::any& param) {
    const auto* value = std::any_cast<ScriptValue>(&param);
    return value ? *value : ScriptValue();
}

AssetLoadCallback Native(const ScriptAssetCallback& script) {
    // An absent script callback becomes an empty native one, so that a test of the callback, such
    // as the scene tasks make, still finds nothing to call. A wrapper around an empty delegate
    // would pass that test.
    if (!script)
        return {};
    // The identity of the script's function goes along because each call makes a new lambda, which
    // by itself says nothing of the function behind it. The lambda holds the delegate by value,
    // since an asynchronous load may run it long after the script's call has returned.
    return AssetLoadCallback(script.Identity(),
                             [script](std::shared_ptr<IAssetRef> handle, std::any param) {
                                 script(handle, Unbox(param));
                             });
}

ObjectLoadCallback Native(const ScriptObjectCallback& script) {
    if (!script)
        return {};
    // Passes the object itself where the form above passes a handle; the argument's type at the
    // call picks between them.
    return ObjectLoadCallback(script.Identity(), [script](ObjectPtr object, std::any param) {
        script(object, Unbox(param));
    });
}

SceneLoadCallback Native(const ScriptSceneCallback& script) {
    if (!script)
        return {};
    // A scene callback can run once a frame until the load is done, so each run takes a copy of
    // the parameter out of the any and leaves the stored one whole for the next.
    return SceneLoadCallback(script.Identity(),
                             [script](bool done, float progress, std::any param) {
                                 script(done, progress, Unbox(param));
                             });
}

// Asset types are named as the engine's classes are ("Sprite", "TextAsset",
// "GameObject"...); absent is Object.
const Engine::Type& TypeNamed(const std::optional<std::string>& name) {
    // The result is a reference whose address a load task keeps, so it has to name a type that
    // lives on after this call.
    if (!name)
        return Engine::Type::Of<Engine::Object>();
    const Engine::Type* type = Engine::FindAssetType(*name);
    // A misspelt name stops the script's call here, before a load begins: Sprit raises "Unknown
    // asset type 'Sprit'." Falling back to Object would hide the mistake until the asset is used.
    if (!type)
        throw ArgumentException("Unknown asset type '" + *name + "'.", "type");
    return *type;
}

// Opens the engine's own classes. Their calls go straight to the engine: an object loaded through
// Resources or AssetBundle here gets no IAssetRef, no place in ResourceLoader's cache and no count
// against its MaxLoadingNum. A base opened here comes before the classes that name it, such as
// Texture before Texture2D and AsyncOperation before the request classes.
void OpenContentClasses(ModuleBuilder engine) {
    engine.Enum<Engine::LoadSceneMode>(
        "LoadSceneMode",
        {{"Single", Engine::LoadSceneMode::Single}, {"Additive", Engine::LoadSceneMode::Additive}});
    // TextAsset: text, bytes (a byte string), dataSize.
    engine.Class<Engine::TextAsset>("TextAsset")
        .Base<Engine::Object>()
        .Property("text", &Engine::TextAsset::text)
        .Property("bytes",
                  [](const Engine::TextAsset& self) {
                      // The length is passed explicitly because the data is binary: a zero byte
                      // inside it must not end the string, as it would a C string.
                      auto bytes = self.bytes();
                      return ByteString(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                  })
        .Property("dataSize", &Engine::TextAsset::dataSize)
        .End();
    // Texture: width, height. Texture2D: format (its name), mipmapCount, isReadable.
    engine.Class<Engine::Texture>("Texture")
        .Base<Engine::Object>()
        .Property("width", &Engine::Texture::width)
        .Property("height", &Engine::Texture::height)
        .End();
    engine.Class<Engine::Texture2D>("Texture2D")
        .Base<Engine::Texture>()
        .Property("format",
                  [](const Engine::Texture2D& self) {
                      return std::string(Engine::ToString(self.format()));
                  })
        .Property("mipmapCount", &Engine::Texture2D::mipmapCount)
        .Property("isReadable", &Engine::Texture2D::isReadable)
        .End();
    // Sprite.Create(texture, rect, pivot[, pixelsPerUnit]); texture, rect, pivot,
    // pixelsPerUnit, packed.
    engine.Class<Engine::Sprite>("Sprite")
        .Base<Engine::Object>()
        .StaticMethod("Create",
                      [](const std::shared_ptr<Engine::Texture2D>& texture, Engine::Rect rect,
                         Engine::Vector2 pivot, const std::optional<float>& pixelsPerUnit) {
                          // 100 pixels make one unit when the script gives no figure, so a rect
                          // 200 pixels wide becomes a sprite 2 units wide; with 50 it would be 4.
                          return Engine::Sprite::Create(texture, rect, pivot,
                                                        pixelsPerUnit.value_or(100.0f));
                      })
        .Property("texture", [](const Engine::Sprite& self) { return self.texture(); })
        .Property("rect", &Engine::Sprite::rect)
        .Property("pivot", &Engine::Sprite::pivot)
        .Property("pixelsPerUnit", &Engine::Sprite::pixelsPerUnit)
        .Property("packed", &Engine::Sprite::packed)
        .End();
    // SpriteAtlas: tag, spriteCount; GetSprite(name) -> sprite | nil.
    engine.Class<Engine::SpriteAtlas>("SpriteAtlas")
        .Base<Engine::Object>()
        .Property("tag", &Engine::SpriteAtlas::tag)
        .Property("spriteCount", &Engine::SpriteAtlas::spriteCount)
        .Method("GetSprite", &Engine::SpriteAtlas::GetSprite)
        .End();
    // Prefab: a scene-object tree to copy with Instantiate(prefab[, parent]).
    engine.Class<Engine::Prefab>("Prefab")
        .Base<Engine::Object>()
        .StaticMethod("Instantiate",
                      [](const std::shared_ptr<Engine::Prefab>& prefab,
                         const std::optional<std::shared_ptr<Engine::Transform>>& parent) {
                          return Engine::Object::Instantiate(prefab, parent.value_or(nullptr));
                      })
        .End();
    engine.Class<Engine::AssetBundleManifest>("AssetBundleManifest")
        .Base<Engine::Object>()
        .Method("GetAllAssetBundles", &Engine::AssetBundleManifest::GetAllAssetBundles)
        .Method("GetDirectDependencies", &Engine::AssetBundleManifest::GetDirectDependencies)
        .Method("GetAllDependencies", &Engine::AssetBundleManifest::GetAllDependencies)
        .End();
    // AsyncOperation: isDone, progress, priority (rw). A task can wait on it.
    engine.Class<Engine::AsyncOperation>("AsyncOperation")
        .Property("isDone", &Engine::AsyncOperation::isDone)
        .Property("progress", &Engine::AsyncOperation::progress)
        .Property("priority", &Engine::AsyncOperation::priority,
                  &Engine::AsyncOperation::SetPriority)
        .End();
    // The request classes take isDone, progress and priority from AsyncOperation and add only what
    // the load produced.
    engine.Class<Engine::ResourceRequest>("ResourceRequest")
        .Base<Engine::AsyncOperation>()
        .Property("asset", &Engine::ResourceRequest::asset)
        .End();
    engine.Class<Engine::AssetBundleRequest>("AssetBundleRequest")
        .Base<Engine::AsyncOperation>()
        .Property("asset", &Engine::AssetBundleRequest::asset)
        .Property("allAssets", &Engine::AssetBundleRequest::allAssets)
        .End();
    engine.Class<Engine::AssetBundleCreateRequest>("AssetBundleCreateRequest")
        .Base<Engine::AsyncOperation>()
        .Property("assetBundle", &Engine::AssetBundleCreateRequest::assetBundle)
        .End();
    // AssetBundle.LoadFromFile(path), LoadFromFileAsync(path); bundle:LoadAsset(name[, type]),
    // LoadAssetAsync(name[, type]), LoadAllAssets([type]), Contains(name), GetAllAssetNames(),
    // GetAllScenePaths(), Unload(unloadAllLoadedObjects); name is bundleName.
    engine.Class<Engine::AssetBundle>("AssetBundle")
        .Base<Engine::Object>()
        .StaticMethod("LoadFromFile", &Engine::AssetBundle::LoadFromFile)
        .StaticMethod("LoadFromFileAsync", &Engine::AssetBundle::LoadFromFileAsync)
        .StaticMethod("UnloadAllAssetBundles", &Engine::AssetBundle::UnloadAllAssetBundles)
        .Property("bundleName", &Engine::AssetBundle::bundleName)
        .Method("LoadAsset",
                [](Engine::AssetBundle& self, const std::string& name,
                   const std::optional<std::string>& type) {
                    // Without a type the bundle is asked for Object, the base of the asset classes
                    // above, so the name alone decides.
                    return self.LoadAsset(name, TypeNamed(type));
                })
        .Method("LoadAssetAsync",
                [](Engine::AssetBundle& self, const std::string& name,
                   const std::optional<std::string>& type) {
                    return self.LoadAssetAsync(name, TypeNamed(type));
                })
        .Method("LoadAllAssets",
                [](Engine::AssetBundle& self, const std::optional<std::string>& type) {
                    return self.LoadAllAssets(TypeNamed(type));
                })
        .Method("Contains", &Engine::AssetBundle::Contains)
        .Method("GetAllAssetNames", &Engine::AssetBundle::GetAllAssetNames)
        .Method("GetAllScenePaths", &Engine::AssetBundle::GetAllScenePaths)
        .Method("Unload", &Engine::AssetBundle::Unload)
        .End();
    // Resources.Load(path[, type]), LoadAsync(path[, type]), UnloadUnusedAssets().
    engine.Class<Engine::Resources>("Resources")
        .StaticMethod("Load",
                      [](const std::string& path, const std::optional<std::string>& type) {
                          return Engine::Resources::Load(path, TypeNamed(type));
                      })
        .StaticMethod("LoadAsync",
                      [](const std::string& path, const std::optional<std::string>& type) {
                          return Engine::Resources::LoadAsync(path, TypeNamed(type));
                      })
        .StaticMethod("UnloadUnusedAssets", &Engine::Resources::UnloadUnusedAssets)
        .End();
    // SceneManager.LoadScene(name[, mode]), LoadSceneAsync(name[, mode]), UnloadSceneAsync(name),
    // sceneCount.
    engine.Class<Engine::SceneManager>("SceneManager")
        .StaticMethod("LoadScene",
                      [](const std::string& name, std::optional<Engine::LoadSceneMode> mode) {
                          Engine::SceneManager::LoadScene(
                              name, mode.value_or(Engine::LoadSceneMode::Single));
                      })
        .StaticMethod("LoadSceneAsync",
                      [](const std::string& name, std::optional<Engine::LoadSceneMode> mode) {
                          // An absent mode means Single. The name goes to the engine as given:
                          // ResourceLoader's scene path prefix is not added, and its record of
                          // scene loads does not learn of this one, so an unload through that
                          // loader will not wait for it.
                          return Engine::SceneManager::LoadSceneAsync(
                              name, mode.value_or(Engine::LoadSceneMode::Single));
                      })
        .StaticMethod(
            "UnloadSceneAsync",
            [](const std::string& name) { return Engine::SceneManager::UnloadSceneAsync(name); })
        .StaticProperty("sceneCount", &Engine::SceneManager::sceneCount)
        .End();
}

// Opens the handle classes and the static AssetManager. Retain and Release are left to the script:
// a ResourceAssetRef starts with a count of 0, and the loader's collector forgets uncounted
// handles, so one that should stay cached has to be retained.
void OpenAssetClasses(ModuleBuilder asset) {
    // IAssetRef: Retain(), Release(); RefCount, AssetObject, AssetName, AssetPath.
    asset.Class<IAssetRef>("IAssetRef")
        .Method("Retain", &IAssetRef::Retain)
        .Method("Release", &IAssetRef::Release)
        .Property("RefCount", &IAssetRef::RefCount)
        .Property("AssetObject", &IAssetRef::AssetObject)
        .Property("AssetName", &IAssetRef::AssetName)
        .Property("AssetPath", &IAssetRef::AssetPath)
        .End();
    asset.Class<IBundleRef>("IBundleRef")
        .Method("Retain", &IBundleRef::Retain)
        .Method("Release", &IBundleRef::Release)
        .Property("BundleName", &IBundleRef::BundleName)
        .End();
    // BundleAssetRef.New(assetPath, bundleName, assetName): a handle of no bundle;
    // BundleRef, BundleName (read); AssetObject (read/write).
    asset.Class<BundleAssetRef>("BundleAssetRef")
        .Base<IAssetRef>()
        .Factory([](const std::string& assetPath, const std::string& bundleName,
                    const std::string& assetName) {
            // Built from names alone, with nothing loaded; a script can give the handle its object
            // through AssetObject, which is writable here.
            return std::make_shared<BundleAssetRef>(assetPath, bundleName, assetName, nullptr,
                                                    nullptr);
        })
        .Method("Retain", &BundleAssetRef::Retain)
        .Method("Release", &BundleAssetRef::Release)
        .Property("RefCount", &BundleAssetRef::RefCount)
        .Property("AssetName", &BundleAssetRef::AssetName)
        .Property("AssetPath", &BundleAssetRef::AssetPath)
        .Property("BundleRef", &BundleAssetRef::BundleRef)
        .Property("BundleName", &BundleAssetRef::BundleName)
        .Property("AssetObject", &BundleAssetRef::AssetObject, &BundleAssetRef::SetAssetObject)
        .End();
    // ResourceAssetRef.New(path[, object]).
    asset.Class<ResourceAssetRef>("ResourceAssetRef")
        .Base<IAssetRef>()
        .Factory([](const std::string& path, const std::optional<ObjectPtr>& object) {
            // The path serves as both name and path, as in ResourceLoader. The handle is not
            // entered in that loader's cache, so a later load of the path does not find it;
            // without an object its AssetObject reads as null.
            return std::make_shared<ResourceAssetRef>(path, path, object.value_or(nullptr));
        })
        .Method("Retain", &ResourceAssetRef::Retain)
        .Method("Release", &ResourceAssetRef::Release)
        .Property("AssetObject", &ResourceAssetRef::AssetObject)
        .Property("AssetName", &ResourceAssetRef::AssetName)
        .Property("AssetPath", &ResourceAssetRef::AssetPath)
        .Property("RefCount", &ResourceAssetRef::RefCount)
        .End();
    // AtlasAssetHelper.New(); helper:LoadAtlasSprite(atlasPath, spriteName) -> sprite | nil;
    // Release().
    asset.Class<AtlasAssetHelper>("AtlasAssetHelper")
        .Constructor<>()
        .Method("LoadAtlasSprite", &AtlasAssetHelper::LoadAtlasSprite)
        .Method("Release", &AtlasAssetHelper::Release)
        .End();
    // AssetManager (static). Types are class names ("Sprite"); absent is any object.
    //   Init(); Dump(); UnloadAsset()
    //   LoadAsset(path[, type]) -> IAssetRef
    //   LoadAssetAsync / LoadAssetUrgent(path[, type], function(assetRef, param), param)
    //   LoadScene(path, mode); LoadSceneAsync(path, mode, function(done, progress, param), param)
    //   UnloadSceneAsync(path, function(done, progress, param), param)
    //   GetAsset(path[, type]) -> object; GetAssetAsync / GetAssetAsyncUrgent(path[, type],
    //   function(object, param), param); UnuseAsset(object)
    asset.Class<AssetManager>("AssetManager")
        .StaticMethod("Init", &AssetManager::Init)
        .StaticMethod("Dump", &AssetManager::Dump)
        .StaticMethod("UnloadAsset", &AssetManager::UnloadAsset)
        .StaticMethod("LoadAsset",
                      [](const std::string& path, const std::optional<std::string>& type) {
                          return AssetManager::LoadAsset(path, TypeNamed(type));
                      })
        .StaticMethod(
            "LoadAssetAsync",
            [](const std::string& path, const ScriptAssetCallback& callback,
               const ScriptValue& param) {
                // The two forms are told apart by the second argument, a function or a type name.
                // This one leaves the type out of the native call as well, so the default is
                // AssetManager's rather than TypeNamed's.
                AssetManager::LoadAssetAsync(path, Native(callback), param);
            },
            [](const std::string& path, const std::string& type,
               const ScriptAssetCallback& callback, const ScriptValue& param) {
                // TypeNamed is evaluated before the request is made, so an unknown name leaves no
                // task behind and the callback is not run.
                AssetManager::LoadAssetAsync(path, TypeNamed(type), Native(callback), param);
            })
        .StaticMethod(
            "LoadAssetUrgent",
            [](const std::string& path, const ScriptAssetCallback& callback,
               const ScriptValue& param) {
                // Takes the same two forms as LoadAssetAsync. Whether the load comes any sooner
                // depends on the loader: ResourceLoader treats urgent and plain requests alike.
                AssetManager::LoadAssetUrgent(path, Native(callback), param);
            },
            [](const std::string& path, const std::string& type,
               const ScriptAssetCallback& callback, const ScriptValue& param) {
                AssetManager::LoadAssetUrgent(path, TypeNamed(type), Native(callback), param);
            })
        .StaticMethod("LoadScene", &AssetManager::LoadScene)
        .StaticMethod("LoadSceneAsync",
                      [](const std::string& path, Engine::LoadSceneMode mode,
                         const ScriptSceneCallback& callback, const ScriptValue& param) {
                          // The mode is required here, while SceneManager.LoadSceneAsync takes
                          // Single when it is absent. With ResourceLoader the function sees done
                          // as false on the way and true once at the end, where a progress of 0.0
                          // means that the load could not start or that an unload came after it.
                          AssetManager::LoadSceneAsync(path, mode, Native(callback), param);
                      })
        .StaticMethod("UnloadSceneAsync",
                      [](const std::string& path, const ScriptSceneCallback& callback,
                         const ScriptValue& param) {
                          // With ResourceLoader this may be called while the scene still loads:
                          // the load's callback then ends with (true, 0.0, param), and this one
                          // gets (false, 0.0, param) until the scene is built and its unload is
                          // asked for.
                          AssetManager::UnloadSceneAsync(path, Native(callback), param);
                      })
        .StaticMethod("GetAsset",
                      [](const std::string& path, const std::optional<std::string>& type) {
                          // Gives the script the object without a handle, so there is nothing to
                          // Retain or Release; UnuseAsset takes the object itself.
                          return AssetManager::GetAsset(path, TypeNamed(type));
                      })
        .StaticMethod(
            "GetAssetAsync",
            [](const std::string& path, const ScriptObjectCallback& callback,
               const ScriptValue& param) {
                // ScriptObjectCallback selects the Native form that passes an object, so the
                // function gets (object, param) where that of LoadAssetAsync gets (assetRef,
                // param).
                AssetManager::GetAssetAsync(path, Native(callback), param);
            },
            [](const std::string& path, const std::string& type,
               const ScriptObjectCallback& callback, const ScriptValue& param) {
                AssetManager::GetAssetAsync(path, TypeNamed(type), Native(callback), param);
            })
        .StaticMethod(
            "GetAssetAsyncUrgent",
            [](const std::string& path, const ScriptObjectCallback& callback,
               const ScriptValue& param) {
                AssetManager::GetAssetAsyncUrgent(path, Native(callback), param);
            },
            [](const std::string& path, const std::string& type,
               const ScriptObjectCallback& callback, const ScriptValue& param) {
                AssetManager::GetAssetAsyncUrgent(path, TypeNamed(type), Native(callback), param);
            })
        .StaticMethod("UnuseAsset", &AssetManager::UnuseAsset)
        .End();
}

// Exact for pixel places: a float holds every whole number up to 16777216 without rounding.
Engine::Rect ToRect(const Engine::RectInt& place) {
    return {static_cast<float>(place.x), static_cast<float>(place.y),
            static_cast<float>(place.width), static_cast<float>(place.height)};
}

// The cast drops the fraction instead of rounding, so 12.9 becomes 12 and -0.5 becomes 0. Whole
// values come back from ToRect unchanged. Values beyond the range of int must not come in, as the
// cast is undefined for them.
Engine::RectInt ToRectInt(const Engine::Rect& place) {
    return {static_cast<int>(place.x), static_cast<int>(place.y), static_cast<int>(place.width),
            static_cast<int>(place.height)};
}

// Places reach scripts as Rects of whole pixels, one per source in their order.
std::vector<Engine::Rect> ToRects(const std::vector<Engine::RectInt>& places) {
    std::vector<Engine::Rect> rects;
    rects.reserve(places.size());
    for (const auto& place : places)
        rects.push_back(ToRect(place));
    return rects;
}

// Opens the atlas handle and its combiner. Scripts work in Rect while the native side works in
// RectInt, so places going out pass through ToRects and places coming in through ToRectInt.
void OpenTextureClasses(ModuleBuilder texture) {
    using Texture::CombineTextureAssetRef;
    using Texture::TextureCombiner;
    // An IAssetRef; texture (the atlas, nil once released), RectList (a Rect per source).
    texture.Class<CombineTextureAssetRef>("CombineTextureAssetRef")
        .Base<IAssetRef>()
        .Property("texture", &CombineTextureAssetRef::texture)
        .Property("RectList",
                  [](const CombineTextureAssetRef& self) { return ToRects(self.RectList()); })
        .End();
    // TextureCombiner.Instance:CombineTextures(textures, padding, linear) packs the
    // sources itself; CombineTextures(textures, rects, atlasWidth, atlasHeight, linear)
    // takes their places. GetTextureID(textures).
    texture
        .Class<TextureCombiner>("TextureCombiner")
        // The combiner lives as long as the program: scripts get it unowned.
        .StaticProperty("Instance",
                        [] {
                            // An aliasing shared_ptr over an empty owner: it points at the
                            // combiner with no control block and a use count of 0, so dropping the
                            // last script reference deletes nothing. An ordinary shared_ptr would
                            // delete the combiner at that point.
                            return std::shared_ptr<TextureCombiner>(std::shared_ptr<void>(),
                                                                    &TextureCombiner::Instance());
                        })
        .Method(
            "CombineTextures",
            [](TextureCombiner& self, const TextureCombiner::TextureList& textures, int padding,
               bool linear) {
                // The native call needs a list to write the places to, but this one ends with the
                // lambda; scripts read places from RectList on the atlas handle.
                std::vector<Engine::RectInt> places;
                return self.CombineTextures(textures, &places, padding, linear);
            },
            [](TextureCombiner& self, const TextureCombiner::TextureList& textures,
               const std::vector<Engine::Rect>& rects, int atlasWidth, int atlasHeight,
               bool linear) {
                std::vector<Engine::RectInt> places;
                for (const auto& rect : rects)
                    places.push_back(ToRectInt(rect));
                // Passing the list itself, not its address, picks the form that reads the places:
                // here they are input, above they are output.
                return self.CombineTextures(textures, places, atlasWidth, atlasHeight, linear);
            })
        .Method("GetTextureID", &TextureCombiner::GetTextureID)
        .End();
}

}  // namespace

void OpenAssetScriptExports(LuaState& state) {
    OpenContentClasses(state.Module("Engine"));
    OpenAssetClasses(state.Module("Vorn.Framework.Asset"));
    OpenTextureClasses(state.Module("Vorn.Framework.Texture"));
    // Registers delegate types in System under names that scripts use, so the strings must stay as
    // they are. The first has the signature of ScriptAssetCallback, a handle and a script value;
    // the second takes an AsyncOperation and no parameter.
    ModuleBuilder system = state.Module("System");
    RegisterDelegate<void(std::shared_ptr<IAssetRef>, ScriptValue)>(
        system, "Action_Vorn_Framework_Asset_IAssetRef_object");
    RegisterDelegate<void(std::shared_ptr<Engine::AsyncOperation>)>(system,
                                                                    "Action_Engine_AsyncOperation");
}

}  // namespace Vorn::Framework::Asset
