#pragma once
// The build list and scene loading. Loads happen at the end of the frame (step 10 of
// Engine::Step); a background load reports a progress that rises over several frames to 0.9,
// then the switch happens and the operation is done.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;

struct SceneEntry {
    std::string name;
    std::function<void(Scene&)> build;
};

class LoadOperation {
public:
    float progress = 0;  // 0 .. 0.9 while loading, 1 once done
    bool isDone = false;
    int targetIndex = -1;

private:
    friend class Engine;
    int framesLoading = 0;
};

struct ActiveSceneInfo {
    int buildIndex = -1;
    std::string name;
};

// The game's view of scene loading; forwards to the running Engine.
class SceneManager {
public:
    static void Load(int buildIndex);
    static void Load(std::string_view name);
    // Returns none (and logs an error) when no scene of that index or name is in the build list.
    static std::shared_ptr<LoadOperation> LoadInBackground(int buildIndex);
    static std::shared_ptr<LoadOperation> LoadInBackground(std::string_view name);
    static ActiveSceneInfo GetActiveScene();
    static int SceneCount();
};

}  // namespace engine
