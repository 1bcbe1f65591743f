#pragma once

#include <map>
#include <string>

#include "engine/Behaviour.h"

namespace Engine {

// The legacy animation player: named clips of a length each, one playing at a
// time on the game clock, looping or stopping at its end. The engine keeps no
// curves: what a clip moves is the game's. Main thread only.
class Animation : public Behaviour {
public:
    // Adds or replaces the clip `name` of `length` seconds.
    void AddClip(const std::string& name, float length);
    int GetClipCount() const { return static_cast<int>(_clips.size()); }
    // The clip Play() without a name plays.
    const std::string& clip() const { return _clip; }
    void SetClip(std::string name) { _clip = std::move(name); }
    bool loop() const { return _loop; }
    void SetLoop(bool loop) { _loop = loop; }

    // Starts the clip from its beginning; false (and nothing changes) when
    // there is no clip of that name.
    bool Play();
    bool Play(const std::string& name);
    void Stop();
    bool isPlaying() const { return !_playing.empty(); }
    bool IsPlaying(const std::string& name) const { return _playing == name; }
    // Seconds into the playing clip.
    float time() const { return _time; }

    std::string TypeName() const override { return "Animation"; }
    void Update() override;

private:
    std::map<std::string, float> _clips;
    std::string _clip;
    std::string _playing;
    float _time = 0;
    bool _loop = false;
};

}  // namespace Engine
