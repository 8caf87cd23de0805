/*
 * Walks a scene's hierarchy and sorts what it finds into the lists a renderer needs: mesh
 * instances batched by a packed key, lights, texts, cameras, canvases, emitters and behaviours.
 * The walk is an explicit depth-first stack that carries each parent's world placement down.
 * Subtrees near the top that keep still are recorded, then checked and copied out later instead of
 * walked. Batches are emptied between walks but not removed, so batch indices held by recordings
 * stay valid. Camera matrices, and the viewpoint that picks mesh detail next time, are set last.
 */
#include "render/SceneGather.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Particles.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "render/Meshes.h"
#include "render/Textures.h"

namespace render {

using engine::Primitive;

namespace {
// Cone has to stay the last enumerator: a primitive placed after it would share ids with the
// capsule steps.
constexpr int kPrimitiveCount = static_cast<int>(Primitive::Cone) + 1;
// Counts both ends of the range; the 0.5 keeps float error from losing a step. A span of 1 in
// steps of 0.25 would give 5.
constexpr int kCapsuleSteps = static_cast<int>((kCapsuleAspectMax - 1.0f) / kCapsuleAspectStep + 0.5f) + 1;
// Ids of one level of detail; the batch key keeps a mesh id in 8 bits.
constexpr int kIdsPerDetail = 64;
// The first half keeps the ids of neighbouring levels apart, the second keeps the largest id
// within the 8 bits BatchFor reads.
static_assert(kPrimitiveCount + kCapsuleSteps <= kIdsPerDetail && kIdsPerDetail * kMeshDetails <= 256);

// Size over distance below which a round mesh drops to the next coarser level: the software
// rasteriser's time goes on vertices once a town is full of people and cars, and a far figure's
// limbs are a few pixels across, where 24 sides and 8 look alike. The last two steps are at about
// twelve and five pixels of size on a 720-line picture, where a limb is two pixels wide and one.
constexpr float kDetailRatio[kMeshDetails - 1] = {0.05f, 0.02f, 0.008f};
constexpr float kFoggedDetail = 0.5f;

// Picks a level of detail, 0 being the finest, from the ratio of size to distance. Boxes and
// planes are level 0 wherever the viewer stands, which is what lets a recording keep them in a
// fixed batch.
int DetailFor(Primitive primitive, const glm::vec3& size, const glm::vec3& centre, const DetailView& view, bool unlit)
{
    if (primitive == Primitive::Box || primitive == Primitive::Plane) return 0;
    // Sides are what a level of detail takes away, and they go round the mesh's Y axis: a tall thin
    // pole or trunk is as round as it is wide, however long.
    const float across = std::max(std::abs(size.x), std::abs(size.z));
    float extent = primitive == Primitive::Sphere ? std::max(across, std::abs(size.y)) : across;
    const float distance = glm::length(centre - view.eye);
    // Fog takes an outline's contrast with it, down to what the fog's own colour keeps against the
    // sky: a fogged shape may go one level coarser, as if it stood twice as far, and no more.
    if (!unlit) extent *= std::max(FogContrast(distance - 0.5f * extent, view.fogStart, view.fogEnd), kFoggedDetail);
    // Unfogged, something 0.3 across at distance 10 is under 0.05 * 10 but not under 0.02 * 10, so
    // it gets level 1; at distance 20 it gets level 2. At distance 0 no test passes and it stays
    // at 0.
    int detail = 0;
    while (detail < kMeshDetails - 1 && extent < kDetailRatio[detail] * distance) ++detail;
    return detail;
}
}  // namespace

// Level, then shape: a level starts at a multiple of 64, plain primitives come first and the
// capsule proportions follow. Capsules are rounded to the nearest proportion, so similar ones
// share a mesh and a batch.
int MeshId(Primitive primitive, float capsuleAspect, int detail)
{
    const int base = std::clamp(detail, 0, kMeshDetails - 1) * kIdsPerDetail;
    if (primitive != Primitive::Capsule) return base + static_cast<int>(primitive);
    const int step = static_cast<int>(std::lround((std::clamp(capsuleAspect, 1.0f, kCapsuleAspectMax) - 1.0f) / kCapsuleAspectStep));
    return base + kPrimitiveCount + std::clamp(step, 0, kCapsuleSteps - 1);
}

Primitive MeshPrimitive(int meshId)
{
    const int id = meshId % kIdsPerDetail;
    return id < kPrimitiveCount ? static_cast<Primitive>(id) : Primitive::Capsule;
}

float MeshCapsuleAspect(int meshId)
{
    const int id = meshId % kIdsPerDetail;
    return id < kPrimitiveCount ? 2.0f : 1.0f + static_cast<float>(id - kPrimitiveCount) * kCapsuleAspectStep;
}

int MeshDetail(int meshId) { return meshId / kIdsPerDetail; }

glm::mat4 ViewMatrix(const WorldPlacement& at)
{
    // Inverse of a rigid placement: transposed rotation, then the position moved back.
    const glm::mat3 r = glm::mat3_cast(glm::normalize(at.rotation));
    // The transpose undoes a rotation only when it is orthonormal, hence the normalised quaternion
    // above; any scale in the placement is ignored. A camera at (0, 0, -5) without rotation gives
    // a translation of (0, 0, 5).
    const glm::mat3 rt = glm::transpose(r);
    glm::mat4 view(rt);
    view[3] = glm::vec4(-(rt * at.position), 1.0f);
    return view;
}

// Returns a set of flags, since one class may derive from several of these. The answer depends on
// the class alone, so it is cached by type and the casts run on the first meeting only.
std::uint16_t SceneGather::KindOf(const engine::Component& component)
{
    const std::type_info* type = &typeid(component);
    if (auto it = kinds.find(type); it != kinds.end()) return it->second;
    // First time we meet this class: classify it once by what it derives from.
    std::uint16_t kind = kNone;
    if (dynamic_cast<const engine::MeshRenderer*>(&component)) kind |= kMesh;
    if (dynamic_cast<const engine::Camera*>(&component)) kind |= kCamera;
    if (dynamic_cast<const engine::Environment*>(&component)) kind |= kEnvironment;
    if (dynamic_cast<const engine::Canvas*>(&component)) kind |= kCanvas;
    if (dynamic_cast<const engine::Animator*>(&component)) kind |= kAnimator;
    if (dynamic_cast<const engine::LimbSwing*>(&component)) kind |= kLimb;
    if (dynamic_cast<const engine::VehicleController*>(&component)) kind |= kVehicle;
    if (dynamic_cast<const engine::Behaviour*>(&component)) kind |= kBehaviour;
    if (dynamic_cast<const engine::Light*>(&component)) kind |= kLight;
    if (dynamic_cast<const engine::ParticleEmitter*>(&component)) kind |= kEmitter;
    if (dynamic_cast<const engine::TextMesh*>(&component)) kind |= kText;
    kinds.emplace(type, kind);
    return kind;
}

int SceneGather::TextureId(const std::string& name)
{
    if (name.empty()) return 0;
    if (auto it = textureIds.find(name); it != textureIds.end()) return it->second;
    const auto names = TextureNames();
    const auto found = std::find(names.begin(), names.end(), name);
    // Stays 0, meaning untextured, for an unknown name. The 0 is cached as well, so a misspelt
    // name is reported once and not every frame.
    int id = 0;
    if (found != names.end()) {
        id = 1 + static_cast<int>(found - names.begin());
    } else {
        std::string known;
        for (std::string_view n : names) known += (known.empty() ? "" : ", ") + std::string(n);
        engine::Log::Error("MeshRenderer texture '" + name + "' is not one we can make (known: " + known +
                           "); drawing its colour only");
    }
    textureIds.emplace(name, id);
    return id;
}

// Finds or creates the batch for a key: mesh id in bits 0-7, texture in 8-15, shadow casting in
// 16, transparency in 17. Mesh 3 with texture 2, opaque and casting shadows, is 3 + 512 + 65536 =
// 66051. A texture id must stay below 256 or it would spill into the shadow bit.
int SceneGather::BatchFor(std::uint32_t key)
{
    // A table over every key (18 bits): the walk asks for every mesh of the frame.
    if (batchByKey.empty()) batchByKey.assign(std::size_t{1} << 18, -1);
    int& index = batchByKey[key & 0x3ffffu];
    if (index < 0) {
        index = static_cast<int>(batchList.size());
        Batch b;
        b.mesh = static_cast<int>(key & 0xffu);
        b.texture = static_cast<int>(key >> 8 & 0xffu);
        b.castShadows = (key >> 16 & 1u) != 0;
        b.transparent = (key >> 17 & 1u) != 0;
        batchList.push_back(std::move(b));
    }
    return index;
}

// Adds one instance under its batch. The instance and its source go in together, so equal indices
// in the two lists belong to each other, as ModelOf relies on. While a recording is open, the mesh
// is also noted there.
void SceneGather::AddMesh(const engine::MeshRenderer& mesh, const WorldPlacement& at)
{
    const glm::vec3 size = at.scale * mesh.size.glm();
    const glm::mat3 r = glm::mat3_cast(at.rotation);
    const glm::vec3 t = at.position + r * (at.scale * mesh.offset.glm());
    const float aspect = mesh.primitive == Primitive::Capsule ? CapsuleAspect(engine::Vector3(size)) : 2.0f;
    const int meshId = MeshId(mesh.primitive, aspect, DetailFor(mesh.primitive, size, t, detailView, mesh.unlit));
    const int texture = TextureId(mesh.texture);
    const bool transparent = mesh.color.a < 0.999f;
    // Kept apart from the mesh id because a round mesh changes id with distance; HandOut joins a
    // fresh id to these bits.
    const std::uint32_t keyRest =
        static_cast<std::uint32_t>(texture) << 8 | (mesh.castShadows ? 1u : 0u) << 16 | (transparent ? 1u : 0u) << 17;
    const int batchIndex = BatchFor(static_cast<std::uint32_t>(meshId) | keyRest);
    Batch& batch = batchList[static_cast<size_t>(batchIndex)];

    Instance inst;
    inst.model = glm::mat4(glm::vec4(r[0] * size.x, 0), glm::vec4(r[1] * size.y, 0), glm::vec4(r[2] * size.z, 0),
                           glm::vec4(t, 1));
    inst.color = {mesh.color.r, mesh.color.g, mesh.color.b, mesh.color.a};
    inst.params = {mesh.textureTiling.x, mesh.textureTiling.y, mesh.unlit ? 1.0f : 0.0f, 0.0f};
    batch.instances.push_back(inst);
    batch.sources.push_back(&mesh);
    ++instances;

    if (recording) {
        recording->meshes.push_back({&mesh, mesh.primitive, mesh.color, mesh.size, mesh.offset, mesh.textureTiling,
                                     mesh.castShadows, mesh.unlit, mesh.texture});
        if (mesh.primitive == Primitive::Box || mesh.primitive == Primitive::Plane)
            recordingFixed.push_back({batchIndex, inst, &mesh});
        else
            recording->rounds.push_back({recording->meshes.size() - 1, size, t, keyRest, mesh.primitive, aspect, inst});
    }
}

void SceneGather::AddLight(const engine::Light& light, const WorldPlacement& at)
{
    if (light.intensity <= 0 || light.range <= 0) return;
    LightInstance l;
    l.position = at.position;
    l.color = glm::vec3(light.color.r, light.color.g, light.color.b) * light.intensity;
    l.range = light.range;
    if (light.type == engine::LightType::Spot) {
        l.direction = glm::normalize(at.rotation * glm::vec3(0, 0, 1));
        // An angle of 60 degrees gives a half angle of 30 and a cosOuter of about 0.866; the inner
        // cone is 80% of it, 24 degrees, with about 0.914. The clamp keeps the half angle below 90
        // degrees.
        const float half = 0.5f * std::clamp(light.spotAngleDeg, 1.0f, 179.0f) * engine::kDeg2Rad;
        l.cosOuter = std::cos(half);
        l.cosInner = std::cos(half * 0.8f);
    }
    lightList.push_back(l);
}

// --- Still subtrees ---

namespace {
// Only the top of the hierarchy is looked up: groups of scenery sit there, and a lookup for every
// object would cost what it saves.
constexpr int kStillDepth = 2;
constexpr std::uint32_t kMaxBackoff = 512;  // gathers between tries on a subtree that keeps changing
constexpr std::uint64_t kSweepEvery = 1024;
}  // namespace

// Covers the fields AddMesh reads. One that AddMesh starts to use must be added here and to the
// snapshot, or a change to it would leave an old instance on screen.
bool SceneGather::MeshSnapshot::Matches(const engine::MeshRenderer& m) const
{
    return m.primitive == primitive && m.color == color && m.size == size && m.offset == offset &&
           m.textureTiling == tiling && m.castShadows == castShadows && m.unlit == unlit && m.texture == texture;
}

// Retraces the subtree in the order it was recorded, so both flat lists line up by running index.
// Stored object and component pointers are compared as addresses until a live one has matched,
// never read before that, as they may point at something destroyed.
bool SceneGather::StillValid(const Still& still, engine::SceneObject& root, const WorldPlacement& parent)
{
    if (parent.position != still.parent.position || parent.rotation != still.parent.rotation ||
        parent.scale != still.parent.scale)
        return false;
    size_t objectIndex = 0, componentIndex = 0;
    checkStack.clear();
    checkStack.push_back(&root);
    while (!checkStack.empty()) {
        const engine::SceneObject* x = checkStack.back();
        checkStack.pop_back();
        if (objectIndex >= still.objects.size()) return false;  // a child was added
        const StillObject& e = still.objects[objectIndex++];
        if (e.object != x || x->activeInHierarchy() != e.active) return false;
        // An inactive object was recorded without its components or children, so the check stops
        // there too.
        if (!e.active) continue;
        if (x->transform.ChangedSince(still.takenAt)) return false;
        const auto& components = x->Components();
        if (components.size() != e.components) return false;
        for (const auto& c : components) {
            // The type too: a removed component's memory may hold a new one of another kind.
            if (still.components[componentIndex] != c.get() || still.componentTypes[componentIndex] != &typeid(*c) ||
                still.componentsEnabled[componentIndex] != c->enabled())
                return false;
            ++componentIndex;
        }
        const auto& kids = x->transform.Children();
        if (kids.size() != e.children) return false;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) checkStack.push_back(&(*it)->object());
    }
    if (objectIndex != still.objects.size()) return false;
    // Every mesh below is one of the live components just compared, so it may be read.
    for (const MeshSnapshot& m : still.meshes)
        if (!m.Matches(*m.mesh)) return false;
    return true;
}

// Call only after StillValid has accepted the recording in this walk: the pointers it follows are
// live because of that check.
void SceneGather::HandOut(Still& still)
{
    for (const StillRun& run : still.runs) {
        Batch& b = batchList[static_cast<size_t>(run.batch)];
        const auto first = static_cast<std::ptrdiff_t>(run.first), last = static_cast<std::ptrdiff_t>(run.first + run.count);
        b.instances.insert(b.instances.end(), still.fixed.begin() + first, still.fixed.begin() + last);
        b.sources.insert(b.sources.end(), still.fixedSources.begin() + first, still.fixedSources.begin() + last);
    }
    instances += static_cast<int>(still.fixed.size());
    for (const StillRound& round : still.rounds) {
        // Detail is chosen afresh from detailView, so a still tree coarsens as the camera backs
        // away though nothing in it changed.
        const int meshId = MeshId(round.primitive, round.aspect, DetailFor(round.primitive, round.size, round.centre, detailView, still.meshes[round.snapshot].unlit));
        Batch& b = batchList[static_cast<size_t>(BatchFor(static_cast<std::uint32_t>(meshId) | round.keyRest))];
        b.instances.push_back(round.instance);
        b.sources.push_back(still.meshes[round.snapshot].mesh);
    }
    instances += static_cast<int>(still.rounds.size());
    stillInstances += static_cast<int>(still.fixed.size() + still.rounds.size());
    // Lights go through AddLight again with the recorded placement, so a new colour, range or
    // intensity shows without invalidating the recording.
    for (const auto& [light, at] : still.lightsAt) AddLight(*light, at);
    texts.insert(texts.end(), still.textsAt.begin(), still.textsAt.end());
}

void SceneGather::BeginRecording(Still& still, const WorldPlacement& parent)
{
    still.recorded = false;
    still.takenAt = engine::Transform::Clock();
    still.parent = parent;
    still.objects.clear();
    still.components.clear();
    still.componentTypes.clear();
    still.componentsEnabled.clear();
    still.meshes.clear();
    still.fixed.clear();
    still.fixedSources.clear();
    still.runs.clear();
    still.rounds.clear();
    still.lightsAt.clear();
    still.textsAt.clear();
    recordingFixed.clear();
    // One recording is open at a time. While this is set Gather makes no new entry in stills, and
    // the subtree's inner groups are not recorded separately.
    recording = &still;
    recordingFailed = false;
}

void SceneGather::RecordObject(const engine::SceneObject& o)
{
    const bool active = o.activeInHierarchy();
    Still& still = *recording;
    if (!active) {
        still.objects.push_back({&o, false, 0, 0});
        return;
    }
    still.objects.push_back({&o, true, static_cast<std::uint32_t>(o.Components().size()),
                             static_cast<std::uint32_t>(o.transform.childCount())});
    for (const auto& c : o.Components()) {
        still.components.push_back(c.get());
        still.componentTypes.push_back(&typeid(*c));
        still.componentsEnabled.push_back(c->enabled());
        // Anything that moves or draws itself, or that the front end must call, changes on its own.
        if (KindOf(*c) & ~static_cast<std::uint16_t>(kMesh | kLight | kText)) recordingFailed = true;
    }
}

void SceneGather::EndRecording()
{
    Still& still = *recording;
    recording = nullptr;
    if (recordingFailed) {
        still.objects.clear();
        still.meshes.clear();
        still.rounds.clear();
        still.lightsAt.clear();
        still.textsAt.clear();
        // What it holds (an animator, a behaviour, a vehicle) stays: no point in looking soon.
        still.backoff = kMaxBackoff;
        still.retryAt = gathers + still.backoff;
        return;
    }
    // Runs of one batch each, in walk order within a batch, as a full walk would have added them.
    std::stable_sort(recordingFixed.begin(), recordingFixed.end(),
                     [](const PendingFixed& a, const PendingFixed& b) { return a.batch < b.batch; });
    // Batches 2, 1, 2 sort to 1, 2, 2 and give two runs: one instance from index 0 for batch 1,
    // two from index 1 for batch 2. HandOut then copies a run in one go.
    for (const PendingFixed& f : recordingFixed) {
        if (still.runs.empty() || still.runs.back().batch != f.batch) still.runs.push_back({f.batch, still.fixed.size(), 0});
        ++still.runs.back().count;
        still.fixed.push_back(f.instance);
        still.fixedSources.push_back(f.source);
    }
    still.recorded = true;
}

void SceneGather::AddWheels(const engine::VehicleController& v)
{
    // Wheels come from the controller's poses, not from meshes in the hierarchy: the poses carry the
    // steering angle, the spin and the suspension travel of the last physics step.
    const float r = v.settings.wheelRadius;
    const float width = std::clamp(r * 0.7f, 0.2f, 0.5f);
    // Static because batches keep the address of a mesh's source, which must outlive this call.
    static engine::MeshRenderer tyre, hub, spoke;
    tyre.primitive = engine::Primitive::Cylinder;
    tyre.color = engine::Color::Hex(0x1c1c1e);
    tyre.size = {2 * r, width, 2 * r};
    hub.primitive = engine::Primitive::Cylinder;
    hub.color = engine::Color::Hex(0xb9bec6);
    // The hub is 0.04 wider than the tyre and the spoke 0.06, so their ends stand 0.02 and 0.03
    // proud of it and the faces do not coincide.
    hub.size = {1.1f * r, width + 0.04f, 1.1f * r};
    spoke.primitive = engine::Primitive::Box;
    spoke.color = engine::Color::Hex(0x5a5e66);
    spoke.size = {0.16f * r, width + 0.06f, 1.0f * r};
    // The cylinder stands along +Y; the axle runs along the vehicle's X.
    const glm::quat toAxle = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    for (const engine::WheelPose& pose : v.wheelPoses()) {
        WorldPlacement at;
        at.position = pose.position.glm();
        at.rotation = glm::normalize(pose.rotation.glm()) * toAxle;
        AddMesh(tyre, at);
        AddMesh(hub, at);
        AddMesh(spoke, at);
    }
}

// Searches the last gather's instances one by one; null when the renderer was not drawn. The
// pointer reaches into a batch and holds until the next Gather empties it.
const glm::mat4* SceneGather::ModelOf(const engine::MeshRenderer& renderer) const
{
    for (const Batch& b : batchList)
        for (size_t i = 0; i < b.sources.size(); ++i)
            if (b.sources[i] == &renderer) return &b.instances[i].model;
    return nullptr;
}

void SceneGather::Gather(engine::Scene& scene, float aspect)
{
    for (Batch& b : batchList) {
        b.instances.clear();
        b.sources.clear();
    }
    instances = 0;
    stillInstances = 0;
    lightList.clear();
    camera = nullptr;
    environment = nullptr;
    canvases.clear();
    vehicle = nullptr;
    behaviours.clear();
    emitters.clear();
    texts.clear();
    const engine::Camera* anyCamera = nullptr;
    WorldPlacement anyCameraAt;

    ++gathers;
    if (stillScene != &scene || gathers % kSweepEvery == 0) {
        // Objects of another scene, or long gone, may share an address with new ones.
        if (stillScene != &scene) stills.clear();
        // An entry last seen at gather 100 outlives the sweep at 1024 (100 + 1024 is not below it)
        // and goes at 2048. Groups inside a subtree that is handed out are not visited, so their
        // own entries age out this way.
        std::erase_if(stills, [this](const auto& entry) { return entry.second.seenAt + kSweepEvery < gathers; });
        stillScene = &scene;
    }
    recording = nullptr;

    const float now = static_cast<float>(engine::Time::now);
    const auto roots = scene.Roots();
    stack.clear();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, WorldPlacement{}, nullptr, 0});

    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        if (!p.object) {
            EndRecording();
            continue;
        }
        engine::SceneObject& o = *p.object;
        // Comes before the inactive test, because StillValid expects an entry for inactive objects
        // as well.
        if (recording) RecordObject(o);
        if (!o.activeInHierarchy()) continue;
        // Under an animator a limb may swing without its transform changing, so those subtrees are
        // left out.
        if (!recording && p.depth <= kStillDepth && !p.animator) {
            Still& still = stills[&o];
            still.seenAt = gathers;
            if (still.recorded) {
                if (StillValid(still, o, p.parent)) {
                    HandOut(still);
                    continue;
                }
                // Changed: walked afresh, and recorded again in a while if it keeps still.
                still.recorded = false;
                still.retryAt = gathers + still.backoff;
                // With a backoff of 4 the subtree waits 4 gathers, after the next change 8, and so
                // on up to 512. Meanwhile smaller groups inside it can still be handed out on
                // their own.
                still.backoff = std::min(still.backoff * 2, kMaxBackoff);
            } else if (gathers >= still.retryAt) {
                BeginRecording(still, p.parent);
                RecordObject(o);
                // An empty entry marks the end of the subtree: the children are pushed above it,
                // so it is popped, and EndRecording called, after the last descendant.
                stack.push_back({nullptr, WorldPlacement{}, nullptr, 0});
            }
        }

        const engine::Animator* animator = p.animator;
        const engine::LimbSwing* limb = nullptr;
        const engine::Camera* cam = nullptr;
        bool isCanvas = false;
        // Meshes, lights and texts wait here because the object's placement may depend on a limb
        // component later in the list.
        drawnHere.clear();
        for (const auto& c : o.Components()) {
            const std::uint16_t kind = KindOf(*c);
            if (kind == kNone || !c->enabled()) continue;
            if (kind & (kMesh | kLight | kText)) drawnHere.push_back({kind, c.get()});
            if (kind & kAnimator) animator = static_cast<const engine::Animator*>(c.get());
            if (kind & kLimb) limb = static_cast<const engine::LimbSwing*>(c.get());
            if (kind & kCamera) cam = static_cast<const engine::Camera*>(c.get());
            if (kind & kBehaviour) behaviours.push_back(static_cast<engine::Behaviour*>(c.get()));
            if (kind & kEmitter) emitters.push_back(static_cast<const engine::ParticleEmitter*>(c.get()));
            if (kind & kVehicle) {
                auto* v = static_cast<engine::VehicleController*>(c.get());
                if (!vehicle) vehicle = v;
                AddWheels(*v);
            }
            if ((kind & kEnvironment) && !environment) environment = static_cast<const engine::Environment*>(c.get());
            if (kind & kCanvas) {
                isCanvas = true;
                canvases.push_back({&o, static_cast<const engine::Canvas*>(c.get())->sortOrder});
            }
        }
        if (isCanvas) continue;  // UI trees are drawn by the UI pass

        const engine::Transform& tf = o.transform;
        glm::quat localRotation = tf.localRotation->glm();
        if (limb && animator && animator->GetBool(limb->parameter)) {
            // At one cycle a second and phase 0, a quarter second in gives a sine of 1, the full
            // amplitude; a phase of 180 swings the opposite way.
            const float cycle = 2 * engine::kPi * limb->cyclesPerSecond * now + limb->phase * engine::kDeg2Rad;
            const float angle = limb->amplitudeDeg * std::sin(cycle);
            localRotation = localRotation * engine::Quaternion::AngleAxis(angle, limb->axis).glm();
        }
        WorldPlacement at;
        at.position = p.parent.position + p.parent.rotation * (p.parent.scale * tf.localPosition->glm());
        at.rotation = p.parent.rotation * localRotation;
        at.scale = p.parent.scale * tf.localScale->glm();

        for (const auto& [kind, c] : drawnHere)
            if (kind & kMesh) AddMesh(static_cast<const engine::MeshRenderer&>(*c), at);
        for (const auto& [kind, c] : drawnHere)
            if (kind & kLight) {
                AddLight(static_cast<const engine::Light&>(*c), at);
                if (recording) recording->lightsAt.push_back({static_cast<const engine::Light*>(c), at});
            }
        for (const auto& [kind, c] : drawnHere)
            if (kind & kText) {
                texts.push_back({static_cast<const engine::TextMesh*>(c), at});
                if (recording) recording->textsAt.push_back(texts.back());
            }
        if (cam) {
            if (!camera && o.CompareTag("MainCamera")) {
                camera = cam;
                cameraPlacement = at;
            }
            if (!anyCamera) {
                anyCamera = cam;
                anyCameraAt = at;
            }
        }

        const auto& kids = tf.Children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({&(*it)->object(), at, animator, p.depth + 1});
    }

    if (!camera && anyCamera) {
        camera = anyCamera;
        cameraPlacement = anyCameraAt;
    }
    if (camera) {
        static const engine::Environment kDefaultEnvironment;
        const engine::Environment& env = environment ? *environment : kDefaultEnvironment;
        // The walk has already used the previous value, so mesh detail follows the camera one
        // gather late. Without a camera this, the view and the projection keep their old values.
        detailView = {cameraPlacement.position, env.fogStart, env.fogEnd};
        view = ViewMatrix(cameraPlacement);
        // A near plane of 0 would make the depth mapping degenerate, and the far plane is held to
        // at least twice the near one so that the range is never empty.
        const float nearClip = std::max(camera->nearClip, 0.01f);
        projection = glm::perspectiveLH_NO(std::clamp(camera->fieldOfView, 1.0f, 179.0f) * engine::kDeg2Rad,
                                           std::max(aspect, 1e-3f), nearClip, std::max(camera->farClip, nearClip * 2));
    }
    // Stable, so canvases of equal sortOrder keep the order in which the walk met them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const CanvasEntry& a, const CanvasEntry& b) { return a.sortOrder < b.sortOrder; });
}

}  // namespace render
