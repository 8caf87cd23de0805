// The town's walkers: one pass a frame over all of them.
//
// Index
//   --- Populating ---
//   --- The frame ---     read the bus, bucket the walkers, think, move, place
//   --- Thinking ---      neighbours, the bus, the kerb
//   --- Moving ---        along a loop or over a crossing, and between the two
#include "scenes/Pedestrians.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "platform/Animator.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "scenes/PersonLook.h"
#include "scenes/Traffic.h"

using engine::Color;
using engine::Vector3;

namespace {

constexpr float kCrossChance = 0.4f;    // at each crossing passed
constexpr float kSameSpot = 1.0f;       // metres: crossings whose entries are this close share one
constexpr float kKeepRight = 0.22f;     // of the walk line, so people coming the other way pass
constexpr float kSideSpeed = 0.7f;      // m/s sideways on the pavement
constexpr float kAccel = 3.0f;          // m/s^2, speeding up and slowing down
constexpr float kLookAhead = 1.4f;      // metres: someone closer in front slows us down
constexpr float kShoulder = 0.55f;      // sideways reach of "in front"
constexpr float kPersonal = 0.6f;       // closer than this, people push apart
constexpr float kBusMargin = 0.6f;      // kept off the bus's sides
constexpr float kPassengerRoom = 0.8f;  // centre to centre, passing someone standing
constexpr float kPassengerLook = 2.5f;  // metres ahead a standing passenger is stepped round
constexpr float kStepOut = 0.7f;        // beyond the walk band, towards the kerb, to get round one
constexpr float kEscapeSpeed = 4.0f;    // m/s, a quick jump out of the way of a bus on the pavement
constexpr float kKerbHold = 0.4f;       // wait this far back from the roadway
constexpr float kTurnRate = 8.0f;       // of the figure's heading towards where it goes, per second
constexpr float kMetresPerStepCycle = 0.8f;
constexpr float kBusyBoost = 3;         // walkers by a busy place, over the town's average
constexpr float kBusyRadius = 90;       // metres: how far a busy place draws people
constexpr float kGridCell = 2.0f;
constexpr size_t kBucketsPerWalker = 16;  // so unrelated cells seldom share a bucket, however many walk

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }
Vector3 RightOf(const Vector3& d) { return {d.z, 0, -d.x}; }

float Wrap(float s, float length)
{
    s = std::fmod(s, length);
    return s < 0 ? s + length : s;
}

size_t Bucket(int ix, int iz, size_t mask)
{
    const auto h = static_cast<std::uint32_t>(ix) * 73856093u ^ static_cast<std::uint32_t>(iz) * 19349663u;
    return h & mask;
}

int CellOf(float x) { return static_cast<int>(std::floor(x / kGridCell)); }

// Yaw only, so figures stay upright: the half-angle rotation about +Y that turns +Z onto the unit
// horizontal dir, without a trigonometric call.
engine::Quaternion Facing(const Vector3& dir)
{
    const float c = std::sqrt(std::max(0.0f, (1 + dir.z) * 0.5f));
    const float s = std::sqrt(std::max(0.0f, (1 - dir.z) * 0.5f));
    return {0, dir.x < 0 ? -s : s, 0, c};
}

// Horizontal distance from p to the bus's footprint (0 inside), and p in the bus's frame.
float BusDistance(const Vector3& p, const Vector3& center, const Vector3& ax, const Vector3& az, float hx, float hz,
                  float& lx, float& lz)
{
    const Vector3 rel = Flat(p - center);
    lx = Vector3::Dot(rel, ax);
    lz = Vector3::Dot(rel, az);
    const float dx = std::max(0.0f, std::abs(lx) - hx), dz = std::max(0.0f, std::abs(lz) - hz);
    return std::sqrt(dx * dx + dz * dz);
}

PersonLook RandomLook(engine::Random& rng, float cruise)
{
    static const Color shirts[] = {Color::Hex(0xd2453c), Color::Hex(0x2f80c8), Color::Hex(0x3fae5a),
                                   Color::Hex(0xf2a922), Color::Hex(0x8e5bc2), Color::Hex(0x20a4a4),
                                   Color::Hex(0xe07bb0), Color::Hex(0x6b6b6b), Color::Hex(0xf4f1ea),
                                   Color::Hex(0x1f2a44), Color::Hex(0xb5651d), Color::Hex(0x7a9a3a)};
    static const Color skin[] = {Color::Hex(0xf1c27d), Color::Hex(0xc68642), Color::Hex(0x8d5524),
                                 Color::Hex(0xe0ac69), Color::Hex(0xffdbac)};
    static const Color trousers[] = {Color::Hex(0x2d3a4f), Color::Hex(0x1b1b1f), Color::Hex(0x4a6a8a),
                                     Color::Hex(0x8a7a5a), Color::Hex(0x5a5a60), Color::Hex(0x6b3f2a)};
    PersonLook look;
    look.shirt = shirts[rng.Index(static_cast<int>(std::size(shirts)))];
    look.skin = skin[rng.Index(static_cast<int>(std::size(skin)))];
    look.trousers = trousers[rng.Index(static_cast<int>(std::size(trousers)))];
    look.stridePhaseDeg = rng.Range(0, 360);
    look.stepsPerSecond = cruise / kMetresPerStepCycle;
    return look;
}

}  // namespace

const WalkNetwork& Pedestrians::Network() const
{
    if (!resolved) resolved = network ? network : &GameWalkways();
    return *resolved;
}

// --- Populating ---

void Pedestrians::OnStart()
{
    const GameManager& gm = GameManager::Instance();
    int n = count, level = 0;
    if (gm.GameMode == GAME_MODE::LEVELS && gm.currentLevel >= 1 &&
        gm.currentLevel <= static_cast<int>(levelCounts.size())) {
        level = gm.currentLevel;
        n = levelCounts[static_cast<size_t>(level - 1)];
    }
    traffic = scene().FindFirst<TrafficManager>();
    // Each level its own crowd, the same every time it is played.
    Spawn(n, engine::Random::Derive(seed, static_cast<std::uint64_t>(level)));
}

void Pedestrians::Populate(int n) { Spawn(n, seed); }

void Pedestrians::Spawn(int n, std::uint64_t streamSeed)
{
    for (Walker& w : walkers)
        if (engine::SceneObject* body = w.body.Get()) scene().Destroy(*body);
    walkers.clear();
    resolved = nullptr;
    const WalkNetwork& walkways = Network();
    onCrossing.assign(walkways.crossings.size(), 0);
    float total = 0;
    for (const WalkLoop& loop : walkways.loops) total += loop.length;
    n = std::max(0, n);
    if (total <= 0) n = 0;
    walkers.reserve(static_cast<size_t>(n));
    gridNext.assign(static_cast<size_t>(n), -1);
    size_t buckets = 256;
    while (buckets < static_cast<size_t>(n) * kBucketsPerWalker) buckets *= 2;
    gridHead.assign(buckets, -1);
    gridStamp.assign(buckets, 0);

    ReadBus(0);
    hotSpots = busyPlaces;
    if (bus.present) hotSpots.push_back(bus.center);
    for (int i = 0; i < n; ++i) {
        Walker w;
        w.rng = engine::Random(engine::Random::Derive(streamSeed, static_cast<std::uint64_t>(i)));
        // Anywhere on the pavements, more of them round the busy places, none under the bus.
        for (int attempt = 0; attempt < 16; ++attempt) {
            float at = w.rng.Range(0, total);
            w.loop = 0;
            while (w.loop + 1 < static_cast<int>(walkways.loops.size()) &&
                   at >= walkways.loops[static_cast<size_t>(w.loop)].length) {
                at -= walkways.loops[static_cast<size_t>(w.loop)].length;
                ++w.loop;
            }
            w.s = at;
            const Vector3 p = Sample(walkways.loops[static_cast<size_t>(w.loop)], w.s, w.segment).point;
            float lx, lz;
            if (bus.present && BusDistance(p, bus.center, bus.axisX, bus.axisZ, bus.halfX, bus.halfZ, lx, lz) < kBusMargin * 2)
                continue;
            if (attempt == 15 || w.rng.Value() * (1 + kBusyBoost) < Busyness(p)) break;
        }
        w.dir = w.rng.Chance(0.5f) ? 1 : -1;
        w.cruise = w.rng.Range(1.05f, 1.6f);
        w.speed = w.speedGoal = w.cruise;
        w.latPreferred = w.dir * kKeepRight + w.rng.Range(-0.12f, 0.12f);
        w.lat = w.latGoal = w.latPreferred;
        NextCrossingAhead(w);

        engine::SceneObject& body = scene().CreateObject("Pedestrian" + std::to_string(i + 1), &object());
        body.tag = "Pedestrian";
        body.AddComponent<engine::Animator>().SetBool("IsWalk", true);
        w.walking = true;
        DrawPerson(scene(), body, RandomLook(w.rng, w.cruise));
        w.body = &body;
        Locate(w);
        w.heading = w.goingTo;
        Show(w, w.position, 0);
        walkers.push_back(std::move(w));
    }
}

// --- The frame ---

void Pedestrians::OnUpdate()
{
    const float dt = engine::Time::delta;
    if (dt <= 0 || walkers.empty()) return;  // a frozen game freezes the town too
    ++frameCount;
    ReadBus(dt);
    ReadPassengers();
    BuildGrid();
    const float near2 = nearDistance * nearDistance;
    const int every = std::max(1, farThinkEvery);
    // Who does what this frame, decided before anyone moves, so everyone looks at the same town.
    for (size_t i = 0; i < walkers.size(); ++i) {
        Walker& w = walkers[i];
        if (w.window > 0) {
            w.step = Step::Glide;
        } else if (!bus.present || Flat(w.position - bus.center).SqrMagnitude() < near2) {
            w.step = Step::Full;
            Think(i);
        } else if ((frameCount + i) % static_cast<std::uint64_t>(every) == 0) {
            w.step = Step::Ahead;
            Think(i);
        } else {
            w.step = Step::Full;  // just gone out of reach: on as before until its turn comes
        }
    }
    std::fill(onCrossing.begin(), onCrossing.end(), 0);
    const WalkNetwork& walkways = Network();
    for (Walker& w : walkers) {
        switch (w.step) {
        case Step::Glide:
            // Between two steps ahead, the figure glides on a straight line to where the walker is.
            --w.window;
            ShowGlide(w, static_cast<float>(every - w.window) / static_cast<float>(every));
            break;
        case Step::Ahead: {
            const Vector3 from = w.shown;
            Move(w, dt * static_cast<float>(every));
            Locate(w);
            w.glideFrom = from;
            w.window = every - 1;
            Show(w, Vector3::Lerp(from, w.position, 1.0f / static_cast<float>(every)), dt * static_cast<float>(every));
            break;
        }
        case Step::Full:
            Move(w, dt);
            Locate(w);
            Show(w, w.position, dt);
            break;
        }
        if (w.stage != Stage::Crossing) continue;
        const Crossing& c = walkways.crossings[static_cast<size_t>(w.crossing)];
        const float kerb = walkways.walkOffset - c.roadHalfWidth;
        // On the roadway, or past the kerb hold and about to be.
        if (w.u > kerb - kKerbHold - (w.holding ? 0.0f : 1.0f) && w.u < w.uEnd - kerb + kKerbHold)
            ++onCrossing[static_cast<size_t>(w.crossing)];
    }
}

void Pedestrians::ShowGlide(Walker& w, float t)
{
    w.shown = Vector3::Lerp(w.glideFrom, w.position, t);
    if (engine::SceneObject* body = w.body.Get()) body->transform.localPosition = w.shown;
}

float Pedestrians::Busyness(const Vector3& p) const
{
    float near = 0;
    for (const Vector3& h : hotSpots)
        near = std::max(near, std::exp(-Flat(p - h).SqrMagnitude() / (2 * kBusyRadius * kBusyRadius)));
    return 1 + kBusyBoost * near;
}

bool Pedestrians::CrossingOccupied(int crossing) const
{
    return crossing >= 0 && crossing < static_cast<int>(onCrossing.size()) && onCrossing[static_cast<size_t>(crossing)] > 0;
}

void Pedestrians::ReadPassengers()
{
    // The level is up by the first frame; its passengers only ever leave (they board).
    if (frameCount == 1)
        for (engine::SceneObject* p : scene().FindAllWithTag("Passenger")) passengers.emplace_back(p);
    passengerAt.clear();
    for (const engine::Handle<engine::SceneObject>& h : passengers)
        if (const engine::SceneObject* p = h.Get(); p && p->activeInHierarchy()) passengerAt.push_back(Flat(p->transform.position()));
    passengersReach = -1;
    if (passengerAt.empty()) return;
    Vector3 sum;
    for (const Vector3& p : passengerAt) sum = sum + p;
    passengersCenter = sum * (1.0f / static_cast<float>(passengerAt.size()));
    passengersReach = 0;
    for (const Vector3& p : passengerAt) passengersReach = std::max(passengersReach, Flat(p - passengersCenter).Magnitude());
    passengersReach += kPassengerLook + kPassengerRoom;
}

void Pedestrians::ReadBus(float dt)
{
    bus.present = false;
    Player* player = GameManager::player.Get();
    if (!player || !player->object().activeInHierarchy()) {
        hadBus = false;
        return;
    }
    const engine::Transform* hull = player->object().transform.Find("Body");
    const auto* box = hull ? hull->object().GetComponent<engine::BoxCollider>() : nullptr;
    if (!box) {
        hadBus = false;
        return;
    }
    const engine::Quaternion q = hull->rotation();
    bus.present = true;
    bus.center = Flat(hull->TransformPoint(box->center));
    bus.axisX = Flat(q * Vector3::Right()).Normalized();
    bus.axisZ = Flat(q * Vector3::Forward()).Normalized();
    bus.halfX = box->size.x * 0.5f;
    bus.halfZ = box->size.z * 0.5f;
    bus.reach = std::sqrt(bus.halfX * bus.halfX + bus.halfZ * bus.halfZ) + kBusMargin + 1.5f;
    bus.velocity = hadBus && dt > 0 ? (bus.center - lastBusCenter) * (1.0f / dt) : Vector3::Zero();
    lastBusCenter = bus.center;
    hadBus = true;
}

// Buckets carry the frame they were filled in, so a new frame starts empty without clearing them.
void Pedestrians::BuildGrid()
{
    const size_t mask = gridHead.size() - 1;
    for (size_t i = 0; i < walkers.size(); ++i) {
        const size_t b = Bucket(CellOf(walkers[i].position.x), CellOf(walkers[i].position.z), mask);
        if (gridStamp[b] != frameCount) {
            gridStamp[b] = frameCount;
            gridHead[b] = -1;
        }
        gridNext[i] = gridHead[b];
        gridHead[b] = static_cast<int>(i);
    }
}

// --- Thinking ---


void Pedestrians::Think(size_t index)
{
    Walker& w = walkers[index];
    const Vector3 p = Flat(w.position);
    const Vector3 fwd = Flat(w.heading).Normalized();
    const Vector3 right = RightOf(fwd);
    float speedGoal = w.cruise;
    float sideways = 0;  // to our right, metres

    const int cx = CellOf(p.x), cz = CellOf(p.z);
    const size_t mask = gridHead.size() - 1;
    size_t seen[9];
    int seenCount = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            const size_t b = Bucket(cx + dx, cz + dz, mask);
            if (gridStamp[b] != frameCount || std::find(seen, seen + seenCount, b) != seen + seenCount) continue;
            seen[seenCount++] = b;
            for (int j = gridHead[b]; j >= 0; j = gridNext[static_cast<size_t>(j)]) {
                if (static_cast<size_t>(j) == index) continue;
                const Walker& o = walkers[static_cast<size_t>(j)];
                const Vector3 rel = Flat(o.position) - p;
                const float d2 = rel.SqrMagnitude();
                if (d2 > kLookAhead * kLookAhead * 1.5f) continue;
                const float ahead = Vector3::Dot(rel, fwd), side = Vector3::Dot(rel, right);
                if (ahead > 0 && ahead < kLookAhead && std::abs(side) < kShoulder) {
                    if (Vector3::Dot(o.heading, fwd) > 0.3f) {
                        // Same way: fall in behind, a little slower while too close.
                        speedGoal = std::min(speedGoal, ahead < kPersonal * 1.5f ? o.speed * 0.8f : o.speed);
                    } else {
                        sideways += side >= 0 ? -0.5f : 0.5f;  // coming at us: step out of line
                        if (ahead < kPersonal) speedGoal = std::min(speedGoal, 0.3f);
                    }
                }
                if (d2 < kPersonal * kPersonal) {
                    const float dist = std::sqrt(d2);
                    sideways += (side >= 0 ? -1.0f : 1.0f) * (kPersonal - dist) * 2;
                }
            }
        }

    // Passengers waiting for the bus (or walking to it) stand their ground: a walker keeps a
    // body's room from each one alongside or ahead, on the side it is already on, stepping out
    // towards the kerb if need be, and stops short where there is no way by. Between the bounds
    // (lat, as the pavement measures it), never traded against the nudges of the crowd.
    float lowest = -1e9f, highest = 1e9f;
    bool passing = false, noWay = false;
    if (w.stage == Stage::Walking && passengersReach > 0 &&
        Flat(p - passengersCenter).SqrMagnitude() < passengersReach * passengersReach)
        for (const Vector3& o : passengerAt) {
            const Vector3 rel = o - p;
            const float ahead = Vector3::Dot(rel, fwd), side = Vector3::Dot(rel, right);
            if (ahead < -kPassengerRoom || ahead > kPassengerLook || std::abs(side) > kPassengerRoom * 1.5f) continue;
            passing = true;
            const float at = w.lat + static_cast<float>(w.dir) * side;  // the passenger's lat
            if (at >= w.lat) highest = std::min(highest, at - kPassengerRoom);
            else lowest = std::max(lowest, at + kPassengerRoom);
            if (ahead > 0 && ahead < kPersonal + 0.3f && std::abs(side) < kPersonal) noWay = true;
        }

    if (bus.present && Flat(p - bus.center).SqrMagnitude() < bus.reach * bus.reach) {
        float lx, lz;
        const float d = BusDistance(p + fwd * 0.6f, bus.center, bus.axisX, bus.axisZ, bus.halfX, bus.halfZ, lx, lz);
        if (d < kBusMargin) {
            speedGoal = 0;
            sideways += Vector3::Dot(bus.center - p, right) >= 0 ? -1.0f : 1.0f;
        }
    }

    const WalkNetwork& net = Network();
    if (w.stage == Stage::Walking) {
        w.latGoal = std::clamp(w.latPreferred + static_cast<float>(w.dir) * sideways, -net.halfBand, net.halfBand);
        if (passing) {
            // The kerb side of the pavement is free for a step out; the far side may be a wall.
            const float kerbSide = -net.halfBand - kStepOut;
            const float lo = std::max(lowest, kerbSide), hi = std::min(highest, net.halfBand);
            if (lo <= hi) w.latGoal = std::clamp(w.latGoal, lo, hi);
            // Not yet out of the way, or no way by: wait rather than walk into them.
            if (lo > hi || (noWay && (w.lat < lo - 0.05f || w.lat > hi + 0.05f))) speedGoal = std::min(speedGoal, 0.0f);
        }
    } else {
        const Crossing& c = net.crossings[static_cast<size_t>(w.crossing)];
        // Back on the crossing's middle line for the last steps: it leads onto the far kerb.
        w.vGoal = w.u > w.uEnd - 3 ? 0.0f : std::clamp(w.v - sideways * 0.1f, -c.halfWidth + 0.3f, c.halfWidth - 0.3f);
        // The look both ways is taken at the kerb, not on the way to it.
        const float hold = net.walkOffset - c.roadHalfWidth - kKerbHold;
        if (w.holding && w.u >= hold - 0.3f && RoadClear(w.crossing, (c.roadHalfWidth * 2 + kKerbHold * 2) / w.cruise))
            w.holding = false;
    }
    w.speedGoal = speedGoal;
}

const TrafficSim* Pedestrians::Traffic() const
{
    const TrafficManager* manager = traffic.Get();
    const TrafficSim* sim = manager ? manager->sim() : nullptr;
    if (sim && crossingApproach.empty()) {
        // The approach whose lane runs along the crossed road into the junction the crossing is at.
        const TrafficNetwork& lanes = sim->network();
        for (const Crossing& c : Network().crossings) {
            int found = -1;
            for (size_t a = 0; a < lanes.approaches().size() && found < 0; ++a) {
                const TrafficApproach& ap = lanes.approaches()[a];
                const TrafficLink& lane = lanes.links()[static_cast<size_t>(ap.lane)];
                if (lane.edge == c.edge && lanes.junctions()[static_cast<size_t>(ap.junction)].node == c.node)
                    found = static_cast<int>(a);
            }
            crossingApproach.push_back(found);
        }
    }
    return sim;
}

namespace {
// Whether the bus (centre, velocity, half length) is on the crossing's stripes, nose to them, or
// would reach them before a walker stepping off now is well across: nobody knows where its
// driver is going, so walkers give it a wide berth.
bool Blocks(const Crossing& c, const Vector3& center, const Vector3& velocity, float halfLength)
{
    const Vector3 roadDir = RightOf(c.across);
    const Vector3 rel = Flat(center - c.center);
    if (std::abs(Vector3::Dot(rel, c.across)) > c.roadHalfWidth + 3) return false;  // on another road
    const float along = Vector3::Dot(rel, roadDir);
    const float gap = std::abs(along) - halfLength - c.halfWidth;
    if (gap < 1.5f) return true;
    const float closing = -Vector3::Dot(velocity, roadDir) * (along >= 0 ? 1.0f : -1.0f);
    return closing > 0.5f && gap / closing < 7.0f;
}
}  // namespace

bool Pedestrians::RoadClear(int id, float crossingSeconds) const
{
    const Crossing& c = Network().crossings[static_cast<size_t>(id)];
    if (bus.present && Blocks(c, bus.center, bus.velocity, std::max(bus.halfZ, bus.halfX))) return false;
    const TrafficSim* sim = Traffic();
    if (!sim) return true;
    const int approach = crossingApproach[static_cast<size_t>(id)];
    // Red, and red for long enough to get over.
    if (approach >= 0 && (sim->Light(approach) != LightColor::Red ||
                          sim->network().UntilChange(approach, sim->time()) < crossingSeconds + 1))
        return false;
    // Traffic that has not committed to the junction yet stops for whoever is on the zebra.
    return !sim->CrossingBlocked(id);
}

// --- Moving ---

void Pedestrians::NextCrossingAhead(Walker& w) const
{
    const WalkNetwork& net = Network();
    const WalkLoop& loop = net.loops[static_cast<size_t>(w.loop)];
    w.toCrossing = std::numeric_limits<float>::max();
    w.nextCrossing = -1;
    for (int id : loop.crossings) {
        const Crossing& c = net.crossings[static_cast<size_t>(id)];
        for (int side = 0; side < 2; ++side) {
            if (c.loop[side] != w.loop) continue;
            float dist = Wrap((c.entry[side] - w.s) * static_cast<float>(w.dir), loop.length);
            if (dist < kSameSpot) dist += loop.length;  // the ones we stand at
            if (dist < w.toCrossing) {
                w.toCrossing = dist;
                w.nextCrossing = id;
                w.nextSide = side;
            }
        }
    }
}

void Pedestrians::StartCrossing(Walker& w, int id, int from)
{
    const Crossing& c = Network().crossings[static_cast<size_t>(id)];
    const Vector3 out = from == 0 ? c.across : -c.across;
    const Vector3 rel = Flat(w.position) - Flat(c.kerb[from]);
    w.stage = Stage::Crossing;
    w.crossing = id;
    w.from = from;
    w.u = Vector3::Dot(rel, out);
    w.v = w.vGoal = Vector3::Dot(rel, RightOf(c.across));
    w.uEnd = c.length;
    w.holding = true;
}

void Pedestrians::EndCrossing(Walker& w)
{
    const WalkNetwork& net = Network();
    const Crossing& c = net.crossings[static_cast<size_t>(w.crossing)];
    const int to = 1 - w.from;
    const WalkLoop& loop = net.loops[static_cast<size_t>(c.loop[to])];
    const float jitter = w.latPreferred - static_cast<float>(w.dir) * kKeepRight;
    w.stage = Stage::Walking;
    w.loop = c.loop[to];
    w.dir = w.rng.Chance(0.5f) ? 1 : -1;
    w.latPreferred = static_cast<float>(w.dir) * kKeepRight + jitter;
    // The place on the loop square to where the walker stands: a few steps of sliding along the
    // loop by the offset ahead, as the kerb may sit on a tight corner.
    int segment = 0;
    float s = c.entry[to];
    LoopPose at = Sample(loop, s, segment);
    for (int k = 0; k < 4; ++k) {
        s = Wrap(s + Vector3::Dot(Flat(w.position) - Flat(at.point), at.forward), loop.length);
        at = Sample(loop, s, segment);
    }
    w.s = s;
    w.segment = segment;
    // Where it stepped up, even a little out of its lane of the pavement: it drifts back in.
    w.lat = Vector3::Dot(Flat(w.position) - Flat(at.point), at.outward);
    w.latGoal = w.latPreferred;
    w.crossing = -1;
    NextCrossingAhead(w);
}

void Pedestrians::Move(Walker& w, float dt)
{
    const WalkNetwork& net = Network();
    w.speed = engine::Mathf::MoveTowards(w.speed, w.speedGoal, kAccel * dt);
    const float step = w.speed * dt;
    if (w.stage == Stage::Walking) {
        const WalkLoop& loop = net.loops[static_cast<size_t>(w.loop)];
        w.s = Wrap(w.s + static_cast<float>(w.dir) * step, loop.length);
        w.lat = engine::Mathf::MoveTowards(w.lat, w.latGoal, kSideSpeed * dt);
        w.toCrossing -= step;
        if (w.toCrossing <= 0 && w.nextCrossing >= 0) {
            if (w.rng.Chance(kCrossChance)) {
                // A corner's two crossings start at the same place: either road, by chance.
                int ids[4] = {w.nextCrossing}, sides[4] = {w.nextSide};
                int found = 1;
                for (int id : loop.crossings) {
                    const Crossing& c = net.crossings[static_cast<size_t>(id)];
                    for (int side = 0; side < 2 && found < 4; ++side) {
                        if (c.loop[side] != w.loop || (id == w.nextCrossing && side == w.nextSide)) continue;
                        const float apart = Wrap(c.entry[side] - net.crossings[static_cast<size_t>(w.nextCrossing)]
                                                                     .entry[w.nextSide] + loop.length * 0.5f,
                                                 loop.length) - loop.length * 0.5f;
                        if (std::abs(apart) < kSameSpot) ids[found] = id, sides[found++] = side;
                    }
                }
                const int pick = w.rng.Index(found);
                Locate(w);  // where the turn onto the crossing starts
                StartCrossing(w, ids[pick], sides[pick]);
            } else {
                NextCrossingAhead(w);
            }
        }
    } else {
        const Crossing& c = net.crossings[static_cast<size_t>(w.crossing)];
        w.u += step;
        w.v = engine::Mathf::MoveTowards(w.v, w.vGoal, kSideSpeed * dt);
        const float hold = net.walkOffset - c.roadHalfWidth - kKerbHold;
        if (w.holding && w.u > hold) {
            w.u = std::max(hold, w.u - step);
            w.speed = 0;
        }
        if (w.u >= w.uEnd) {
            Locate(w);
            EndCrossing(w);
        }
    }

    if (!bus.present || Flat(w.position - bus.center).SqrMagnitude() > bus.reach * bus.reach) return;
    // A bus on the pavement or the crossing: out of its way by the shortest way the walker may
    // take (along its path, or sideways as far as the pavement goes), never through it.
    float lx, lz;
    const float reachX = bus.halfX + kBusMargin * 0.5f, reachZ = bus.halfZ + kBusMargin * 0.5f;
    if (BusDistance(w.position, bus.center, bus.axisX, bus.axisZ, reachX, reachZ, lx, lz) > 0) return;
    auto exitAlong = [&](const Vector3& d) {
        const float dx = Vector3::Dot(d, bus.axisX), dz = Vector3::Dot(d, bus.axisZ);
        const float tx = std::abs(dx) > 1e-4f ? (reachX - (dx > 0 ? lx : -lx)) / std::abs(dx) : 1e9f;
        const float tz = std::abs(dz) > 1e-4f ? (reachZ - (dz > 0 ? lz : -lz)) / std::abs(dz) : 1e9f;
        return std::min(tx, tz);
    };
    Vector3 along, side;
    float sideRoom[2];  // how far the walker may step to +side and to -side
    if (w.stage == Stage::Walking) {
        const LoopPose pose = Sample(net.loops[static_cast<size_t>(w.loop)], w.s, w.segment);
        along = pose.forward;
        side = pose.outward;
        sideRoom[0] = net.halfBand - w.lat;
        sideRoom[1] = net.halfBand + w.lat;
    } else {
        const Crossing& c = net.crossings[static_cast<size_t>(w.crossing)];
        along = w.from == 0 ? c.across : -c.across;
        side = RightOf(c.across);
        sideRoom[0] = c.halfWidth - w.v;
        sideRoom[1] = c.halfWidth + w.v;
    }
    struct Way {
        float along, side, distance;
    };
    Way best{0, 0, 1e9f};
    for (const Way way : {Way{1, 0, exitAlong(along)}, Way{-1, 0, exitAlong(-along)}, Way{0, 1, exitAlong(side)},
                          Way{0, -1, exitAlong(-side)}}) {
        if (way.side > 0 && way.distance > sideRoom[0]) continue;
        if (way.side < 0 && way.distance > sideRoom[1]) continue;
        if (way.distance < best.distance) best = way;
    }
    const float amount = std::min(best.distance, kEscapeSpeed * dt);
    if (w.stage == Stage::Walking) {
        const WalkLoop& loop = net.loops[static_cast<size_t>(w.loop)];
        w.s = Wrap(w.s + best.along * amount, loop.length);
        w.lat += best.side * amount;  // the room check kept it on the pavement
        w.toCrossing -= best.along * amount * static_cast<float>(w.dir);
    } else {
        // Not back into the buildings behind the start kerb.
        w.u = std::max(w.u + best.along * amount, -net.halfBand * 1.5f);
        w.v += best.side * amount;
    }
}

void Pedestrians::Locate(Walker& w) const
{
    const WalkNetwork& net = Network();
    if (w.stage == Stage::Walking) {
        const LoopPose pose = Sample(net.loops[static_cast<size_t>(w.loop)], w.s, w.segment);
        w.position = pose.point + pose.outward * w.lat;
        w.goingTo = pose.forward * static_cast<float>(w.dir);
    } else {
        const Crossing& c = net.crossings[static_cast<size_t>(w.crossing)];
        const Vector3 out = w.from == 0 ? c.across : -c.across;
        w.position = c.kerb[w.from] + out * w.u + RightOf(c.across) * w.v;
        w.position.y = 0;
        w.goingTo = out;
    }
}

void Pedestrians::Show(Walker& w, const Vector3& shown, float dt)
{
    if (w.speed > 0.05f) w.heading = Vector3::Lerp(w.heading, w.goingTo, std::min(1.0f, kTurnRate * dt)).Normalized();
    if (w.heading.SqrMagnitude() < 1e-6f) w.heading = w.goingTo;
    w.shown = shown;
    engine::SceneObject* body = w.body.Get();
    if (!body) return;
    body->transform.localPosition = shown;
    body->transform.localRotation = Facing(w.heading);
    const bool walking = w.speed > 0.15f;
    if (walking != w.walking) {
        w.walking = walking;
        if (auto* animator = body->GetComponent<engine::Animator>()) animator->SetBool("IsWalk", walking);
    }
}
