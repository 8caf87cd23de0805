#pragma once
// The CPU half of drawing a scene: one walk of the hierarchy that turns every active MeshRenderer
// into an instance of a batch (same mesh, texture and pass), picks the camera, the environment and
// the canvases, and finds the active vehicle. No GL here: tests read what would be drawn.
//
// The walk computes world placement top down with the same rules as Transform (position, rotation,
// lossy scale), which is far cheaper than asking every Transform to walk up its own parent chain.
// Everything it fills is reused from frame to frame: a steady scene allocates nothing here.
//
// Still subtrees (near the top of the hierarchy, holding only meshes, lights and words, none of them
// written since they were seen) are not walked again: what they gave is kept and handed out again
// after a check that nothing in them moved, was switched, added, removed or repainted. A town's
// thousands of static boxes then cost a comparison each instead of a placement and a batch lookup.
#include <cstdint>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/Rendering.h"
#include "platform/Ui.h"

namespace engine {
class Scene;
class SceneObject;
class Animator;
class VehicleController;
class Behaviour;
class ParticleEmitter;
}  // namespace engine

namespace render {

struct Instance {
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 params;  // x, y: texture tiling; z: 1 when unlit
};

// An enabled Light on an active object, in world space.
struct LightInstance {
    glm::vec3 position{0};
    glm::vec3 direction{0, 0, 1};  // where a spot shines (unit)
    glm::vec3 color{1};            // times its intensity
    float range = 12;
    float cosOuter = -2, cosInner = -1.5f;  // a spot's cone edges; a point light's let every direction through
};

// How much of a lit thing's contrast the fog leaves at a distance: 1 nearer than its start, 0 past
// its end, as the lit shader blends.
inline float FogContrast(float distance, float fogStart, float fogEnd)
{
    return 1.0f - glm::clamp((distance - fogStart) / glm::max(fogEnd - fogStart, 0.001f), 0.0f, 1.0f);
}

// What the levels of detail are chosen for: the eye, and the fog that hides far outlines.
struct DetailView {
    glm::vec3 eye{0};
    float fogStart = 1e30f, fogEnd = 2e30f;
};

// Mesh ids: the primitives in enum order, then one capsule mesh per quantised aspect; the same
// again for each coarser level of detail.
int MeshId(engine::Primitive primitive, float capsuleAspect, int detail = 0);
engine::Primitive MeshPrimitive(int meshId);
float MeshCapsuleAspect(int meshId);
int MeshDetail(int meshId);

struct Batch {
    int mesh = 0;
    int texture = 0;  // 0: none; else 1 + index into TextureNames()
    bool castShadows = true;
    bool transparent = false;
    std::vector<Instance> instances;
    std::vector<const engine::MeshRenderer*> sources;  // parallel to instances
};

struct CanvasEntry {
    engine::SceneObject* object;
    int sortOrder;
};

struct WorldPlacement {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
};

struct TextItem {
    const engine::TextMesh* text;
    WorldPlacement at;
};

class SceneGather {
public:
    // aspect: width over height of the picture, for the projection.
    void Gather(engine::Scene& scene, float aspect);

    const std::vector<Batch>& batches() const { return batchList; }
    const std::vector<LightInstance>& lights() const { return lightList; }
    int instanceCount() const { return instances; }
    int stillInstanceCount() const { return stillInstances; }  // of those, kept from still subtrees
    // Drops what still subtrees gave: the next walk places everything afresh.
    void ForgetStillSubtrees() { stills.clear(); }
    // The model matrix an active MeshRenderer was drawn with this frame; none if it was not drawn.
    const glm::mat4* ModelOf(const engine::MeshRenderer& renderer) const;

    // The camera: first active Camera on an object tagged "MainCamera", else any active Camera.
    const engine::Camera* camera = nullptr;
    WorldPlacement cameraPlacement;
    glm::mat4 view{1}, projection{1};
    const engine::Environment* environment = nullptr;
    std::vector<CanvasEntry> canvases;  // sorted by sortOrder, hierarchy order among equals
    engine::VehicleController* vehicle = nullptr;  // the first active vehicle controller, if any
    std::vector<engine::Behaviour*> behaviours;    // enabled, on active objects outside the UI trees (OnGui)
    std::vector<const engine::ParticleEmitter*> emitters;  // enabled, on active objects outside the UI trees
    std::vector<TextItem> texts;                   // enabled TextMeshes on active objects

private:
    enum Kind : std::uint16_t {
        kNone = 0,
        kMesh = 1,
        kCamera = 2,
        kEnvironment = 4,
        kCanvas = 8,
        kAnimator = 16,
        kLimb = 32,
        kVehicle = 64,
        kBehaviour = 128,
        kText = 256,
        kLight = 512,
        kEmitter = 1024,
    };
    void AddWheels(const engine::VehicleController& vehicle);
    std::uint16_t KindOf(const engine::Component& component);
    void AddLight(const engine::Light& light, const WorldPlacement& at);
    void AddMesh(const engine::MeshRenderer& mesh, const WorldPlacement& at);
    int BatchFor(std::uint32_t key);  // mesh id, texture id << 8, casts shadows << 16, transparent << 17
    int TextureId(const std::string& name);

    struct Pending {
        engine::SceneObject* object;  // null: the end of the still subtree being recorded
        WorldPlacement parent;
        const engine::Animator* animator;
        int depth;
    };
    std::vector<Pending> stack;
    std::vector<std::pair<std::uint16_t, const engine::Component*>> drawnHere;  // the walked object's meshes, lights, words

    // --- Still subtrees ---
    // What a mesh was drawn from: a change to any of it is a repaint.
    struct MeshSnapshot {
        const engine::MeshRenderer* mesh;
        engine::Primitive primitive;
        engine::Color color;
        engine::Vector3 size, offset;
        engine::Vector2 tiling;
        bool castShadows, unlit;
        std::string texture;
        bool Matches(const engine::MeshRenderer& m) const;
    };
    struct StillObject {
        const engine::SceneObject* object;
        bool active;
        std::uint32_t components, children;  // how many
    };
    struct StillRound {  // a round mesh: its level of detail follows the camera
        size_t snapshot;
        glm::vec3 size, centre;
        std::uint32_t keyRest;  // the batch key without the mesh id
        engine::Primitive primitive;
        float aspect;
        Instance instance;
    };
    struct StillRun {  // consecutive instances of one batch
        int batch;
        size_t first, count;
    };
    struct Still {
        bool recorded = false;
        std::uint64_t takenAt = 0;  // the transforms' clock when recorded
        WorldPlacement parent;      // where the subtree's parent stood
        std::uint64_t retryAt = 0;  // the gather from which recording may be tried again
        std::uint32_t backoff = 1;
        std::uint64_t seenAt = 0;
        std::vector<StillObject> objects;  // depth first, as the walk meets them
        std::vector<const engine::Component*> components;
        std::vector<const std::type_info*> componentTypes;
        std::vector<bool> componentsEnabled;
        std::vector<MeshSnapshot> meshes;
        std::vector<Instance> fixed;  // boxes and planes, grouped by batch in runs
        std::vector<const engine::MeshRenderer*> fixedSources;
        std::vector<StillRun> runs;
        std::vector<StillRound> rounds;
        std::vector<std::pair<const engine::Light*, WorldPlacement>> lightsAt;
        std::vector<TextItem> textsAt;
    };
    bool StillValid(const Still& still, engine::SceneObject& root, const WorldPlacement& parent);
    void HandOut(Still& still);
    void BeginRecording(Still& still, const WorldPlacement& parent);
    void RecordObject(const engine::SceneObject& o);
    void EndRecording();
    std::vector<const engine::SceneObject*> checkStack;
    std::unordered_map<const engine::SceneObject*, Still> stills;
    const engine::Scene* stillScene = nullptr;
    std::uint64_t gathers = 0;
    Still* recording = nullptr;   // the still subtree being recorded during this walk
    bool recordingFailed = false;  // it holds something that changes on its own
    struct PendingFixed {
        int batch;
        Instance instance;
        const engine::MeshRenderer* source;
    };
    std::vector<PendingFixed> recordingFixed;
    // Where the camera stood last frame, and the fog it saw: the levels of detail are chosen while
    // the walk has not reached this frame's camera yet, and a frame's lag does not show.
    DetailView detailView;
    std::vector<Batch> batchList;
    std::vector<int> batchByKey;  // by key; -1: none yet
    std::vector<LightInstance> lightList;
    std::unordered_map<const std::type_info*, std::uint16_t> kinds;
    std::unordered_map<std::string, int> textureIds;
    std::vector<std::string> unknownTexturesLogged;
    int instances = 0, stillInstances = 0;
};

// The view matrix of a camera placed at `at` (its scale is ignored). The world is left-handed and
// the camera looks along its +Z, so glm's LH projection keeps +X on the right of the picture.
glm::mat4 ViewMatrix(const WorldPlacement& at);

}  // namespace render
