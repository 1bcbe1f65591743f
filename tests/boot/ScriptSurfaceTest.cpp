/*
 * Checks what scripts can reach once the exports are open: first by name, against a table of
 * classes and members, then by use, calling constructors, properties and methods from Lua. The
 * fixture gives each test its own player and Lua state. Tests hand engine objects to the state as
 * globals, run short scripts and compare the first result as text. An error raised by a script
 * comes back as text too, so it shows up as a mismatch wherever a result is compared. The sound
 * test also steps the player, since playback advances with its frames.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ScriptHarness.h"
#include "binding/LuaState.h"
#include "binding/ScriptInventory.h"
#include "boot/Game.h"
#include "core/VornCore.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/AudioClip.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animation.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "script/LuaScriptMgr.h"

namespace {

using Vorn::Script::Binding::LuaState;
using Vorn::Script::Binding::ScriptInventory;
using Vorn::Script::Binding::Testing::Eval;

// A state with every layer's exports, as the game opens it.
class ScriptSurfaceTest : public ::testing::Test {
protected:
    // OpenExports fills the state it is given, so it comes last, after the core instance and the
    // game's own exports are in place.
    void SetUp() override {
        Vorn::VornCore::Instance();
        Town::Game::InstallScriptExports();
        Vorn::Framework::Lua::LuaScriptMgr::OpenExports(state);
    }

    // Members are destroyed in reverse order, so the Lua state and the references it holds to
    // engine objects go before the player does.
    Engine::Player player;
    LuaState state;
};

// The registered surface: each class scripts name, with the functions and
// properties they reach on it (own or inherited).
struct SurfaceRow {
    // The full dotted name, as FindClass looks it up and as scripts write it.
    const char* className;
    // Where a list runs over several literals, each piece but the last needs its trailing space;
    // without it two names would fuse into one that no class has.
    const char* members;  // space-separated
};

// A row is a minimum: the test looks up what is listed and doesn't report members beyond it. A
// member that scripts come to depend on has to be added here to be guarded.
const SurfaceRow SURFACE[] = {
    {"Utility",
     "GetTransformInChildren AddMaterialsToEnd RemoveMaterialsInEnd GetWorldCorners RemoveMaterial "
     "RemoveMaterials GetAllLayerExcludeUI IsSceneObjectNull IsTransformNull IsObjectNull "
     "EnumToNum "
     "Object2String SetMaterialUniqueName GetMaterialByName Regex_IsMatch FileReadAllText "
     "FileWriteAllText ColorHx16ToRGBA RGBAToColorHx16 UI_LAYER UI_SCENE EVERYTHING_LAYER"},
    {"GameSelection", "AddSelection RemoveSelection ClearAllSelections Instance"},
    {"MapTips", "WorldToScreenPoint target"},
    {"ParticlesFollow", "Play SetTarget"},
    {"Loading", "EndLoading"},
    {"Vorn.Core.FileSystem.VFileSystem",
     "OpenFile ReadAllBytes ReadAllLines ReadAllText GetABReadRealPath Exists ExistsFile "
     "ExistsDirectory CreateDirectory CreateParentDirectory GetRealPath GetVirtualPath"},
    {"Vorn.Framework.UITableView",
     "Init ResetTableView Insert RemoveAt UpdateCellIdx Clear SetNumOfCellDelegate "
     "SetOnShowCellDelegate SetOnHideCellDelegate SetOnCreateCellDelegate Cell Padding HeadPadding "
     "FootPadding Cache"},
    {"Vorn.Framework.Asset.AssetManager",
     "Init GetAsset GetAssetAsync GetAssetAsyncUrgent UnuseAsset LoadAsset LoadAssetAsync "
     "LoadAssetUrgent LoadScene LoadSceneAsync UnloadSceneAsync UnloadAsset Dump"},
    {"Vorn.Framework.Asset.BundleAssetRef",
     "Retain Release RefCount AssetName AssetPath BundleRef BundleName AssetObject"},
    {"Vorn.Framework.Asset.ResourceAssetRef",
     "Retain Release AssetObject AssetName AssetPath RefCount"},
    {"Vorn.Framework.Asset.AtlasAssetHelper", "LoadAtlasSprite Release"},
    {"Vorn.Framework.Network.TCPSession",
     "Connect Disconnect GetReceiver GetSender Update IsConnected OnConnected OnDisconnected"},
    {"Vorn.Framework.Network.Session",
     "Connect Disconnect GetReceiver GetSender Update IsConnected OnConnected OnDisconnected"},
    {"Vorn.Framework.Network.Sender_int_IntPtr", "Send"},
    {"Vorn.Framework.Network.Sender", "Init GetBuffer"},
    {"Vorn.Framework.Network.Receiver_bytes", "Update OnReceived"},
    {"Vorn.Framework.Network.Receiver", "Receive Update"},
    {"Vorn.Framework.Network.Lua.LuaByteSession",
     "ListenConnected ListenDisconnected LuaByteReceiver LuaByteSender"},
    {"Vorn.Framework.Network.Lua.LuaByteSender", "Send"},
    {"Vorn.Framework.Network.Lua.LuaByteReceiver", "Listen"},
    {"Vorn.Framework.Lua.LuaEventBridge",
     "SendToLuaEvent SetStringEventHandler SetIntEventHandler Instance"},
    {"Vorn.Framework.UI.UIFacade",
     "GetReferenceByName SetEventTagByName GetElementEventId GetElementEventFunctionName "
     "DuplicateElement AddElement RemoveElement GetSprite eventIdPrefix moduleName uiName "
     "uiElements uiAtlasElements lineTags lineAnchors elementsDict windowLayer exclusion isModel "
     "outsideClickEvent blurBackground blurColor"},
    {"Vorn.Framework.UI.UIBlockPanel",
     "BlockUI GetEventID _GetEventID OnPointerDown OnPointerUp OnPointerClick EVENT_ID_TEMPLATE "
     "blockEvent outsideEvent eventId image"},
    {"Vorn.Framework.UI.UIEventTrigger",
     "OnPointerExit OnPointerDown OnPointerUp Hold ClickedInterval ClickedCount onBeginLongPress "
     "onEndLongPress onDoubleClick"},
    {"Vorn.Framework.UI.UIBlurLayer",
     "shaderName downSampleNum blurSpreadSize blurIterations blurColor"},
    {"Town.CameraMove",
     "Target ZoomSpeed RotateSpeed Dampening moveVelocity moveAllow PanGesture ScaleGesture "
     "RotateGesture"},
    // The engine's classes scripts reach beside the framework's.
    {"Engine.Camera", "fieldOfView orthographic targetTexture WorldToScreenPoint main"},
    {"Engine.Light", "type color intensity range shadows"},
    {"Engine.RenderTexture", "width height"},
    {"Engine.ParticleSystem", "Play Stop Emit particleCount loop"},
    {"Engine.Animator", "Play SetBool GetBool speed"},
    {"Engine.AudioSource",
     "Play Pause UnPause Stop PlayOneShot clip volume pitch loop mute playOnAwake isPlaying time "
     "timeSamples"},
    {"Engine.AudioClip", "length samples channels frequency name"},
    {"Engine.AudioListener", "volume pause"},
    {"Engine.BoxCollider", "center size isTrigger enabled"},
    {"Engine.SphereCollider", "center radius isTrigger"},
    {"Engine.Networking.WebRequest", "Get Post SendWebRequest isDone text error"},
    {"Engine.Input", "GetKey GetKeyDown GetKeyUp anyKey mousePosition"},
    {"Engine.Animation", "AddClip Play Stop IsPlaying isPlaying clip loop"},
    {"Engine.SpriteMask", "sprite alphaCutoff sortingOrder"},
    {"Engine.CapsuleCollider", "center radius height isTrigger"},
    {"Engine.CharacterController", "Move isGrounded velocity radius"},
    {"Engine.Rigidbody", "MovePosition mass drag useGravity isKinematic velocity"},
    {"Engine.RenderSettings", "fog fogColor fogDensity ambientLight"},
};

TEST_F(ScriptSurfaceTest, EveryListedClassHasItsMembers) {
    const ScriptInventory& inventory = ScriptInventory::Of(state.L());
    for (const SurfaceRow& row : SURFACE) {
        // A missing class ends the test at once, since there is nothing to look its members up on.
        // A missing member is only recorded, so one run can list several gaps.
        ASSERT_NE(inventory.FindClass(row.className), nullptr) << row.className;
        std::istringstream members(row.members);
        std::string member;
        while (members >> member)
            EXPECT_TRUE(inventory.HasMember(row.className, member))
                << row.className << "." << member;
    }
}

TEST_F(ScriptSurfaceTest, CallbackConstructorsWrapScriptFunctions) {
    // The argument types of a callback are joined to its name with underscores, and their own dots
    // become underscores too, because Lua would read a dot as another table lookup.
    // Engine.AsyncOperation thus gives System.Action_Engine_AsyncOperation.
    const char* constructors[] = {
        "Vorn.Framework.UITableView.NumOfCellDelegate",
        "Vorn.Framework.UITableView.OnShowCellDelegate",
        "Vorn.Framework.UITableView.OnHideCellDelegate",
        "Vorn.Framework.UITableView.OnCreateCellDelegate",
        "System.Action",
        "System.Predicate_int",
        "System.Action_int",
        "System.Comparison_int",
        "System.Func_int_int",
        "System.Action_bool",
        "System.Func_bool",
        "System.Action_Vorn_Framework_Asset_IAssetRef_object",
        "System.Action_bool_float_object",
        "System.Action_System_Exception",
        "System.Action_string_Engine_Object_object",
        "System.Action_Engine_Object_object",
        "System.Action_Engine_AsyncOperation",
        "System.Func_Engine_UI_ILayoutElement_float",
        "System.Action_ByteString",
        "System.Action_string_Engine_Object_object_object",
        "System.Action_int_Engine_Object_object_object",
    };
    for (const char* name : constructors) {
        // For System.Action the chunk reads `return System.Action(function() end) ~= nil`. The
        // comparison turns whatever the constructor returns into a boolean; a constructor that
        // doesn't exist raises, and its message is then shown in place of "true".
        EXPECT_EQ(Eval(state, std::string("return ") + name + "(function() end) ~= nil"), "true")
            << name;
    }
    // An exception crosses the binding as text in both directions: the script passes the plain
    // string 'broken', and its function receives the exception's type name, a colon and the
    // message.
    EXPECT_EQ(Eval(state, R"(
        local got
        local callback = System.Action_System_Exception(function(message) got = message end)
        callback('broken')
        return got)"),
              "Vorn::ApplicationException: broken");
}

// Each newly reachable member, called as a script calls it.
TEST_F(ScriptSurfaceTest, NewlyReachableMembersWork) {
    // One object carries most of the components. The character controller and the rigidbody get
    // their own, because their rows move the transform and read its position back, and neither
    // move may shift the other.
    auto holder = Engine::SceneObject::Create("holder");
    // Goes with the Camera.main row, which expects this object's camera.
    holder->SetTag("MainCamera");
    state.SetGlobal("camera", holder->AddComponent<Engine::Camera>());
    state.SetGlobal("light", holder->AddComponent<Engine::Light>());
    state.SetGlobal("particles", holder->AddComponent<Engine::ParticleSystem>());
    state.SetGlobal("animator", holder->AddComponent<Engine::Animator>());
    state.SetGlobal("audio", holder->AddComponent<Engine::AudioSource>());
    Engine::AudioSamples samples;
    // Silence is enough: the AudioSource row only needs a clip with some length, so that the
    // source still counts as playing right after Play.
    samples.data.assign(44100, 0);
    state.SetGlobal("click", std::make_shared<Engine::AudioClip>("click", std::move(samples)));
    state.SetGlobal("box", holder->AddComponent<Engine::BoxCollider>());
    state.SetGlobal("sphere", holder->AddComponent<Engine::SphereCollider>());
    state.SetGlobal("animation", holder->AddComponent<Engine::Animation>());
    state.SetGlobal(
        "walker",
        Engine::SceneObject::Create("walker")->AddComponent<Engine::CharacterController>());
    state.SetGlobal("body", Engine::SceneObject::Create("body")->AddComponent<Engine::Rigidbody>());
    // Leaves Net and session as globals for the network rows. The result isn't checked here, so a
    // failure would show only in the rows that use them.
    Eval(state, "Net = Vorn.Framework.Network; session = Net.Lua.LuaByteSession()");
    // The rows share one state and run in order, so a row sees what earlier ones left:
    // "OnConnected nil clears" removes the callback set by the row above it. Rows that expect an
    // error take the message with select(2, pcall(...)) and search it for one word. In the Receive
    // row the raw string leaves the escapes to Lua, which turns them into four bytes; the callback
    // gets only the two characters after them, "hi".
    const Vorn::Script::Binding::Testing::EvalCase cases[] = {
        {"Session.GetReceiver", "return Binding.TypeName(session:GetReceiver())",
         "Vorn.Framework.Network.Lua.LuaByteReceiver"},
        // The script session gives its typed sender by its own property only.
        {"Session.GetSender", "return session:GetSender()", "nil"},
        {"Session.OnConnected", R"(local got
            session.OnConnected = function(ok) got = ok end
            session.OnConnected(true)
            return tostring(got))",
         "true"},
        {"Session.OnConnected nil clears", "session.OnConnected = nil; return session.OnConnected",
         "nil"},
        {"Session.OnDisconnected", R"(local got
            session.OnDisconnected = function(message) got = message end
            session.OnDisconnected('')
            return got == '')",
         "true"},
        {"Sender.GetBuffer", "return session.LuaByteSender:GetBuffer():Count()", "0"},
        {"Sender.Init and Send", R"(local sender = Net.Lua.LuaByteSender()
            sender:Init(nil)
            return select(2, pcall(sender.Send, sender, 1, 'a')):match('Disconnect') ~= nil)",
         "true"},
        {"Receiver.Receive, Update and OnReceived", R"(local receiver = Net.Lua.LuaByteReceiver()
            local got
            receiver.OnReceived = function(body) got = body end
            receiver:Receive('\0\0\0\2hi')
            receiver:Update()
            return got)",
         "hi"},
        {"Receiver.OnReceived reads", R"(local receiver = Net.Lua.LuaByteReceiver()
            local before = receiver.OnReceived
            receiver:Listen(function(body) end)
            return tostring(before) .. ' ' .. tostring(receiver.OnReceived ~= nil))",
         "nil true"},
        {"Receiver.Receive count", R"(local receiver = Net.Lua.LuaByteReceiver()
            return select(2, pcall(receiver.Receive, receiver, 'ab', 3)):match('count') ~= nil)",
         "true"},
        {"Camera", "camera.fieldOfView = 45; return camera.fieldOfView", "45"},
        {"Camera.main", "return Engine.Camera.main == camera", "true"},
        {"Light",
         "light.intensity = 2; light.shadows = Engine.LightShadows.Soft; "
         "return light.intensity .. ' ' .. light.shadows",
         "2 2"},
        {"RenderTexture", "local t = Engine.RenderTexture(4, 2); return t.width * t.height", "8"},
        {"ParticleSystem", "particles:Emit(3); return particles.particleCount", "3"},
        {"Animator", "animator:SetBool('open', true); return animator:GetBool('open')", "true"},
        {"AudioSource", "audio.clip = click; audio:Play(); return audio.isPlaying", "true"},
        {"BoxCollider", "box.size = Engine.Vector3(2, 3, 4); return box.size.y", "3"},
        {"SphereCollider", "sphere.radius = 1.5; return sphere.radius", "1.5"},
        {"WebRequest", "return Engine.Networking.WebRequest.Get('http://127.0.0.1:9/').method",
         "GET"},
        {"RenderSettings", "Engine.RenderSettings.fog = true; return Engine.RenderSettings.fog",
         "true"},
        {"KeyCode", "return Engine.KeyCode.Escape", "27"},
        {"Animation",
         "animation:AddClip('open', 1); return tostring(animation:Play('open')) .. "
         "' ' .. tostring(animation:Play('none')) .. ' ' .. animation.clip",
         "true false open"},
        {"CharacterController",
         "walker:Move(Engine.Vector3(1, 0, 2)); "
         "return walker.transform.position.z",
         "2"},
        {"Rigidbody",
         "body.mass = 3; body:MovePosition(Engine.Vector3(0, 5, 0)); "
         "return body.mass .. ' ' .. body.transform.position.y",
         "3 5"},
    };
    // Only a row's first result is compared, so rows that check several values join them into one
    // string: intensity 2 and Soft, which reads back as the number 2, give "2 2".
    Vorn::Script::Binding::Testing::ExpectEvals(state, cases);
}

// A script drives a source as a game does, on the player's virtual clock.
TEST_F(ScriptSurfaceTest, ScriptsPlaySoundOnThePlayersClock) {
    auto holder = Engine::SceneObject::Create("speaker");
    state.SetGlobal("source", holder->AddComponent<Engine::AudioSource>());
    Engine::AudioSamples samples;  // one second, mono, 44.1 kHz
    samples.data.assign(44100, 0);
    state.SetGlobal("music", std::make_shared<Engine::AudioClip>("music", std::move(samples)));
    // Looping is turned off so that the clip can run out in the last step below.
    Eval(state, "source.clip = music; source.loop = false; source:Play()");
    // A quarter of a second is exact in binary, so the times add up without rounding and can be
    // compared as text. At the normal pitch this step brings the source to 0.25.
    player.Step(0.25f);
    EXPECT_EQ(Eval(state, "return tostring(source.isPlaying) .. ' ' .. source.time"), "true 0.25");
    // The step that follows must not move a paused source: it stays at 0.25 and reports that it
    // isn't playing.
    Eval(state, "source:Pause()");
    player.Step(0.25f);
    EXPECT_EQ(Eval(state, "return tostring(source.isPlaying) .. ' ' .. source.time"), "false 0.25");
    // UnPause goes on from 0.25. At pitch 2 a step of 0.25 covers 0.5 seconds of the clip, which
    // gives 0.75.
    Eval(state, "source:UnPause(); source.pitch = 2");
    player.Step(0.25f);
    EXPECT_EQ(Eval(state, "return tostring(source.isPlaying) .. ' ' .. source.time"), "true 0.75");
    // Another 0.5 would reach 1.25, past the clip's one second. The source stops, and its time
    // goes back to 0 instead of staying at the end.
    player.Step(0.25f);
    EXPECT_EQ(Eval(state, "return tostring(source.isPlaying) .. ' ' .. source.time"), "false 0");
    // The source is stopped by now, yet its position can still be set. Seconds and samples are two
    // views of it: 0.5 s at 44100 samples a second is 22050.
    EXPECT_EQ(Eval(state, "source.time = 0.5; return source.timeSamples"), "22050");
    // The length follows from the other figures: 44100 samples in one channel at 44100 a second
    // last 1 second.
    EXPECT_EQ(Eval(state,
                   "return music.length .. ' ' .. music.samples .. ' ' .. music.channels .. ' ' .. "
                   "music.frequency"),
              "1 44100 1 44100");
    // The volume is set on the class itself; this test never creates a listener.
    EXPECT_EQ(Eval(state, "Engine.AudioListener.volume = 0.5; return Engine.AudioListener.volume"),
              "0.5");
    // A one-shot doesn't count as the source's own playback, so the source, stopped since its clip
    // ran out, still reports false.
    EXPECT_EQ(Eval(state, "source:PlayOneShot(music, 0.5); return source.isPlaying"), "false");
    // Scripts name the clip type as they name the others (nothing of that path here).
    EXPECT_EQ(Eval(state, "return Engine.Resources.Load('Sounds/none', 'AudioClip')"), "nil");
    // The method is passed to pcall as a value, so the source has to be given as its first
    // argument. Playing nil must raise an error that names the clip; if the call went through,
    // there would be no message to search and the result wouldn't be "true".
    EXPECT_EQ(Eval(state,
                   "return select(2, pcall(source.PlayOneShot, source, nil)):match('clip') "
                   "~= nil"),
              "true");
}

}  // namespace
