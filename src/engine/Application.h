#pragma once

#include <string>

namespace Engine {

enum class RuntimePlatform {
    OSXEditor,
    OSXPlayer,
    WindowsPlayer,
    WindowsEditor,
    IPhonePlayer,
    Android,
    LinuxPlayer,
    LinuxEditor,
    WebGLPlayer,
};

const char* ToString(RuntimePlatform platform);

// What the program knows of itself: platform, paths, frame rate. Main thread
// only, except the paths, which are set before the first frame and then read
// from anywhere.
class Application {
public:
    static RuntimePlatform platform() { return _platform; }
    static void SetPlatform(RuntimePlatform platform) { _platform = platform; }
    static bool isMobilePlatform();
    static bool isEditor() { return false; }
    // True while a player runs frames (false in tools that only use the classes).
    static bool isPlaying();
    // Size of a native pointer in bytes (the interpreter picks its bytecode by it).
    static constexpr int pointerSize() { return static_cast<int>(sizeof(void*)); }

    // The app package: a ZIP file.
    static const std::string& dataPath() { return _dataPath; }
    static void SetDataPath(std::string path) { _dataPath = std::move(path); }
    // The writable data folder.
    static const std::string& persistentDataPath() { return _persistentDataPath; }
    static void SetPersistentDataPath(std::string path) { _persistentDataPath = std::move(path); }
    static const std::string& streamingAssetsPath() { return _streamingAssetsPath; }
    static void SetStreamingAssetsPath(std::string path) { _streamingAssetsPath = std::move(path); }
    static const std::string& temporaryCachePath() { return _temporaryCachePath; }
    static void SetTemporaryCachePath(std::string path) { _temporaryCachePath = std::move(path); }

    // Frames per second the wall-clock loop aims at; -1 runs as fast as it can.
    static int targetFrameRate() { return _targetFrameRate; }
    static void SetTargetFrameRate(int fps) { _targetFrameRate = fps; }

    // Asks the running player to quit after the current frame.
    static void Quit();

private:
    static inline RuntimePlatform _platform = RuntimePlatform::LinuxPlayer;
    static inline std::string _dataPath;
    static inline std::string _persistentDataPath;
    static inline std::string _streamingAssetsPath;
    static inline std::string _temporaryCachePath;
    static inline int _targetFrameRate = -1;
};

}  // namespace Engine
