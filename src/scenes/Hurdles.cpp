#include "scenes/Hurdles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "scenes/GameContent.h"
#include "scenes/GameplayContent.h"
#include "scenes/Town.h"

using engine::Vector3;

namespace {

constexpr float kClearOfNodes = 28;   // from junctions: the lane path is rounded there
constexpr float kClearOfStops = 30;   // from the pickup and the destination
constexpr float kStraightDeg = 3;     // heading change between samples that still counts as straight
constexpr float kSampleStep = 2;      // metres between samples of the centre line
constexpr float kBetweenHazards = 25; // metres of open road between two hazards

// Lane-relative offsets: 0 the lane's centre, + towards the kerb, - towards the centre line.
constexpr float kGateInner = 1.0f;   // a bus on the lane centre meets this cone whatever its width
constexpr float kGateStep = 0.9f;
constexpr float kGateSpacing = 28;
constexpr float kClosureLine = -2.4f;  // just inside the centre line

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }

float NearestNode(const RoadGraph& roads, const Vector3& p)
{
    float best = 1e9f;
    for (size_t n = 0; n < roads.nodes().size(); ++n)
        if (!roads.EdgesAt(static_cast<int>(n)).empty()) best = std::min(best, (Flat(roads.nodes()[n]) - p).Magnitude());
    return best;
}

struct Sample {
    Vector3 point;
    Vector3 direction;
    float along = 0;  // metres from the spawn
    int leg = 0;      // 0 to the pickup, 1 on to the destination
    bool usable = false;
    float inSight = 0;  // metres of straight road behind it, since the last bend or junction
};

void AddLeg(const Route& route, int leg, std::vector<Sample>& out)
{
    for (size_t i = 1; i < route.centre.size(); ++i) {
        const Vector3 a = Flat(route.centre[i - 1]), b = Flat(route.centre[i]);
        const float length = (b - a).Magnitude();
        if (length < 1e-3f) continue;
        const int steps = std::max(1, static_cast<int>(length / kSampleStep));
        for (int k = 0; k < steps; ++k) {
            Sample s;
            s.point = Vector3::Lerp(a, b, static_cast<float>(k) / static_cast<float>(steps));
            s.direction = (b - a) / length;
            s.along = out.empty() ? 0 : out.back().along + (s.point - out.back().point).Magnitude();
            s.leg = leg;
            out.push_back(s);
        }
    }
}

struct Frame {
    Vector3 origin;  // on the centre line
    Vector3 along, right;
    float laneOffset = 3;
    Vector3 At(float metres, float laneRelative) const
    {
        return origin + along * metres + right * (laneOffset + laneRelative);
    }
};

void Chicane(const Frame& f, std::vector<HurdleSpot>& cones)
{
    const float heading = HeadingOf(f.along);
    for (int gate = 0; gate < 3; ++gate) {
        const float side = gate % 2 == 0 ? 1.0f : -1.0f;
        for (int k = 0; k < 3; ++k)
            cones.push_back({f.At(gate * kGateSpacing, side * (kGateInner + k * kGateStep)), heading});
    }
}

void Roadworks(const Frame& f, std::vector<HurdleSpot>& cones, std::vector<HurdleSpot>& barriers)
{
    const float heading = HeadingOf(f.along);
    constexpr float kTaperStart = 2.6f;
    for (int k = 0; k < 4; ++k)  // taper in
        cones.push_back({f.At(k * 4.0f, kTaperStart + (kClosureLine - kTaperStart) * k / 3.0f), heading});
    for (float m = 17; m <= 37; m += 5) cones.push_back({f.At(m, kClosureLine), heading});
    cones.push_back({f.At(42, -0.8f), heading});  // taper out
    cones.push_back({f.At(47, 0.8f), heading});
    for (float m = 18; m <= 36; m += 6) barriers.push_back({f.At(m, 0.4f), heading});
}

float LengthOf(HazardKind kind) { return kind == HazardKind::Chicane ? 2 * kGateSpacing : 47; }
const char* NameOf(HazardKind kind) { return kind == HazardKind::Chicane ? "chicane" : "roadworks"; }

}  // namespace

HazardPlan PlanHazards(const TownLayout& town, const LevelRecord& level)
{
    HazardPlan plan;
    if (level.hazards.empty() || level.pickupPlaza < 0 || level.destinationPlaza < 0) return plan;
    const Vector3 pickup = Flat(StopVolumeOf(town.plazas[static_cast<size_t>(level.pickupPlaza)]).center);
    const Vector3 destination = Flat(StopVolumeOf(town.plazas[static_cast<size_t>(level.destinationPlaza)]).center);

    // The drive a bus makes: the way it faces to the pickup, then on from there the way it arrived.
    std::vector<Sample> samples;
    const Route toPickup = town.roads.Plan(level.spawnPosition, level.spawnHeading, pickup);
    if (toPickup.found) AddLeg(toPickup, 0, samples);
    const Vector3 arrival = toPickup.centre.size() >= 2 ? toPickup.centre.back() - toPickup.centre[toPickup.centre.size() - 2]
                                                        : HeadingVector(level.spawnHeading);
    const Route toDestination = town.roads.Plan(pickup, HeadingOf(arrival), destination);
    if (toDestination.found) AddLeg(toDestination, 1, samples);
    if (samples.size() < 3) {
        plan.error = "has no drive along the roads to place its hazards on";
        return plan;
    }
    // A driver sees a hazard only over the straight road before it: the last bend or corner it
    // comes round (turning at a junction is one) lies at least kHazardSightDistance behind a
    // hazard's start. Standing at the start or at a stop, it sees what is ahead.
    float sightFrom = -kHazardSightDistance;
    for (size_t i = 1; i + 1 < samples.size(); ++i) {
        Sample& s = samples[i];
        const float turn = std::abs(engine::Mathf::DeltaAngle(HeadingOf(samples[i - 1].direction), HeadingOf(s.direction)));
        const float node = NearestNode(town.roads, s.point);
        if (turn > kStraightDeg) sightFrom = s.along;
        s.inSight = s.along - sightFrom;
        s.usable = turn <= kStraightDeg && samples[i + 1].leg == s.leg && node >= kClearOfNodes &&
                   (s.point - pickup).Magnitude() >= kClearOfStops && (s.point - destination).Magnitude() >= kClearOfStops;
    }

    std::vector<size_t> order(level.hazards.size());
    for (size_t h = 0; h < order.size(); ++h) order[h] = h;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return level.hazards[a].at < level.hazards[b].at; });
    // The runs of usable road, as [first, last] sample indices.
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (!samples[i].usable) continue;
        size_t j = i;
        while (j + 1 < samples.size() && samples[j + 1].usable) ++j;
        runs.push_back({i, j});
        i = j;
    }
    const float total = samples.back().along;
    float free = 0;  // along the drive, where the road is clear again after the last hazard
    for (size_t h : order) {
        const HazardRecord& hazard = level.hazards[h];
        const float length = LengthOf(hazard.kind);
        // The start nearest the place the level asks for, on a run that holds the whole hazard
        // after the hazards before it.
        const float want = hazard.at * total;
        const Sample* best = nullptr;
        float bestMiss = 0;
        for (const auto& [first, last] : runs) {
            for (size_t i = first; i <= last && samples[last].along - samples[i].along >= length; ++i) {
                if (samples[i].along < free || samples[i].inSight < kHazardSightDistance) continue;
                const float miss = std::abs(samples[i].along - want);
                if (!best || miss < bestMiss) {
                    best = &samples[i];
                    bestMiss = miss;
                }
            }
        }
        if (!best) {
            plan.error = "hazard " + std::to_string(h + 1) + " (" + NameOf(hazard.kind) + " at " +
                         std::to_string(static_cast<int>(std::lround(hazard.at * 100))) + " % of the drive) finds no straight " +
                         std::to_string(static_cast<int>(length)) +
                         " m of road clear of junctions, stops and the hazards before it, in sight past the bend before it";
            return plan;
        }
        const Frame frame{best->point, best->direction, {best->direction.z, 0, -best->direction.x}, town.roads.lane.offset};
        if (hazard.kind == HazardKind::Chicane) Chicane(frame, plan.cones);
        else Roadworks(frame, plan.cones, plan.barriers);
        free = best->along + length + kBetweenHazards;
    }
    return plan;
}

void AddHurdles(engine::Scene& scene, engine::SceneObject& level, const LevelRecord& record, const TownLayout& town)
{
    const HazardPlan plan = PlanHazards(town, record);
    engine::SceneObject& group = scene.CreateObject("Hurdles", &level);
    int n = 0;
    for (const HurdleSpot& spot : plan.cones) {
        engine::SceneObject& cone = scene.CreateObject("Hurdle" + std::to_string(++n), &group);
        cone.tag = "Hurdle";
        cone.transform.SetPositionAndRotation(spot.position, engine::Quaternion::Euler(0, spot.heading, 0));
        auto& volume = cone.AddComponent<engine::BoxCollider>(Vector3{0.7f, 1.0f, 0.7f}, Vector3{0, 0.5f, 0});
        volume.isTrigger = true;
        auto& body = cone.AddComponent<engine::MeshRenderer>();
        body.primitive = engine::Primitive::Cone;
        body.size = {0.6f, 0.9f, 0.6f};
        body.color = engine::Color::Hex(0xff6a13);
        body.offset = {0, 0.45f, 0};
        engine::SceneObject& base = scene.CreateObject("Base", &cone);
        auto& foot = base.AddComponent<engine::MeshRenderer>();
        foot.primitive = engine::Primitive::Box;
        foot.size = {0.75f, 0.06f, 0.75f};
        foot.color = engine::Color::Hex(0x202020);
        foot.offset = {0, 0.03f, 0};
    }
    // Behind the cones: striped boards on trestles across the closed lane. Drawn only: a bus that
    // gets this far has already hit the cones in front of them.
    int b = 0;
    for (const HurdleSpot& spot : plan.barriers) {
        engine::SceneObject& works = scene.CreateObject("Works" + std::to_string(++b), &group);
        works.transform.SetPositionAndRotation(spot.position, engine::Quaternion::Euler(0, spot.heading + 90, 0));
        auto& board = works.AddComponent<engine::MeshRenderer>();
        board.primitive = engine::Primitive::Box;
        board.size = {2.6f, 0.35f, 0.08f};
        board.color = (b % 2) ? engine::Color::Hex(0xd8262b) : engine::Color::Hex(0xf4f4f0);
        board.offset = {0, 0.95f, 0};
        for (float x : {-1.1f, 1.1f}) {
            engine::SceneObject& leg = scene.CreateObject("Leg", &works);
            leg.transform.localPosition = {x, 0, 0};
            auto& post = leg.AddComponent<engine::MeshRenderer>();
            post.primitive = engine::Primitive::Box;
            post.size = {0.08f, 0.8f, 0.5f};
            post.color = engine::Color::Hex(0x303030);
            post.offset = {0, 0.4f, 0};
        }
    }
}
