// The town as data. BuildTown (TownBuild.cpp) turns it into scene objects.
//
// Index
//   --- Geometry helpers ---
//   --- Roads ---        grid, rounded outer corners, the S-bend, the park
//   --- Plazas ---
//   --- Kerbs ---
//   --- Buildings and trees ---
//   --- Layout ---
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/Log.h"
#include "scenes/Town.h"

using engine::Color;
using engine::Vector3;

namespace {

constexpr float kRoadWidth = 12.0f;
constexpr float kHalfRoad = kRoadWidth * 0.5f;
constexpr float kSidewalk = 4.0f;        // between the kerb and the first building
// A kerb and the raised footway behind it, one solid step: a wheel climbing it lifts the bus, and a
// bus on the footway rides on it rather than on the road's level.
constexpr float kKerbHeight = 0.15f;
constexpr float kKerbWidth = 0.5f;
constexpr float kFootway = kSidewalk - kKerbWidth - 0.3f;  // clear of the building line
constexpr float kJunctionKerbGap = 14;   // kerbs stop this far from a junction's centre, so a bus can cut the corner
constexpr float kCornerClearance = 20;   // buildings keep this far from a junction's centre
constexpr float kWallInside = 262;       // inner face of the edge walls, from the centre
const float kGrid[5] = {-240, -120, 0, 120, 240};

// --- Geometry helpers ---

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }
Vector3 RightOf(const Vector3& d) { return {d.z, 0, -d.x}; }

// Deterministic across compilers and standard libraries, unlike <random>'s distributions.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : state(seed) {}
    float Uniform()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>(state >> 40) / static_cast<float>(1u << 24);
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
    int Pick(int count) { return std::min(count - 1, static_cast<int>(Uniform() * count)); }

private:
    std::uint64_t state;
};

struct Rect2 {  // an oriented rectangle on the ground
    Vector3 center;
    float halfX, halfZ;
    float heading;
};

Rect2 FootprintOf(const TownBox& b) { return {Flat(b.center), b.size.x * 0.5f, b.size.z * 0.5f, b.heading}; }

// Separating axes on the four edge normals.
bool Overlap(const Rect2& a, const Rect2& b)
{
    const Rect2* rects[2] = {&a, &b};
    for (const Rect2* r : rects) {
        const Vector3 ax[2] = {RightOf(HeadingVector(r->heading)), HeadingVector(r->heading)};
        for (const Vector3& axis : ax) {
            auto extent = [&](const Rect2& q) {
                const Vector3 qx = RightOf(HeadingVector(q.heading)) * q.halfX;
                const Vector3 qz = HeadingVector(q.heading) * q.halfZ;
                return std::abs(Vector3::Dot(qx, axis)) + std::abs(Vector3::Dot(qz, axis));
            };
            const float gap = std::abs(Vector3::Dot(b.center - a.center, axis));
            if (gap > extent(a) + extent(b)) return false;
        }
    }
    return true;
}

// The strip of road along one centre-line segment, grown sideways by margin.
Rect2 Corridor(const Vector3& a, const Vector3& b, float margin)
{
    const Vector3 d = Flat(b - a);
    return {Flat((a + b) * 0.5f), kHalfRoad + margin, d.Magnitude() * 0.5f, HeadingOf(d)};
}

TownBox MakeBox(const Vector3& center, const Vector3& size, float heading, Color color, std::string texture = {})
{
    TownBox b;
    b.center = center;
    b.size = size;
    b.heading = heading;
    b.color = color;
    b.texture = std::move(texture);
    return b;
}

// --- Roads ---

int NodeIndex(int i, int j) { return j * 5 + i; }

bool IsOuterCorner(int i, int j) { return (i == 0 || i == 4) && (j == 0 || j == 4); }

void BuildRoads(RoadGraph& g)
{
    g.roadWidth = kRoadWidth;
    // Every grid crossing gets an index; the outer corners are unused (rounded off below).
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) g.AddNode({kGrid[i], 0, kGrid[j]});

    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 4; ++i) {
            if (IsOuterCorner(i, j) || IsOuterCorner(i + 1, j)) continue;
            if (i == 1 && j == 3) continue;  // the park runs across here
            g.AddEdge(NodeIndex(i, j), NodeIndex(i + 1, j));
        }
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            if (IsOuterCorner(i, j) || IsOuterCorner(i, j + 1)) continue;
            if (i == 3 && j == 1) {
                // An S-bend east of the station block.
                g.AddEdge(NodeIndex(i, j), NodeIndex(i, j + 1),
                          {{120, 0, -100}, {134, 0, -78}, {134, 0, -42}, {120, 0, -20}});
                continue;
            }
            g.AddEdge(NodeIndex(i, j), NodeIndex(i, j + 1));
        }

    // The outer ring's corners are quarter circles of 40 m radius.
    constexpr float kR = 40;
    struct Corner {
        int ci, cj;        // the corner crossing
        int ai, aj;        // neighbour along X (edge starts here)
        int bi, bj;        // neighbour along Z (edge ends here)
    };
    const Corner corners[4] = {{0, 0, 1, 0, 0, 1}, {4, 0, 3, 0, 4, 1}, {0, 4, 1, 4, 0, 3}, {4, 4, 3, 4, 4, 3}};
    for (const Corner& c : corners) {
        const Vector3 corner{kGrid[c.ci], 0, kGrid[c.cj]};
        const Vector3 toA = Flat(Vector3{kGrid[c.ai], 0, kGrid[c.aj]} - corner).Normalized();
        const Vector3 toB = Flat(Vector3{kGrid[c.bi], 0, kGrid[c.bj]} - corner).Normalized();
        const Vector3 centre = corner + (toA + toB) * kR;
        std::vector<Vector3> via;
        for (int k = 0; k <= 4; ++k) {
            const float phi = k * 22.5f * engine::kDeg2Rad;
            via.push_back(centre - toB * (kR * std::cos(phi)) - toA * (kR * std::sin(phi)));
        }
        g.AddEdge(NodeIndex(c.ai, c.aj), NodeIndex(c.bi, c.bj), via);
    }
}

// --- Plazas ---

struct PlazaSpot {
    const char* name;
    Vector3 onRoad;  // a point on the centre line in front of the square
    Vector3 side;    // towards the square
};

const PlazaSpot kPlazaSpots[] = {
    {"Central Square", {0, 0, 60}, {1, 0, 0}},
    {"Market", {-60, 0, 0}, {0, 0, -1}},
    {"Station", {60, 0, -120}, {0, 0, -1}},
    {"Harbour", {240, 0, -60}, {-1, 0, 0}},
    {"Park Gate", {-120, 0, 60}, {1, 0, 0}},
    {"University", {60, 0, 240}, {0, 0, -1}},
    {"Hospital", {180, 0, 120}, {0, 0, 1}},
    {"Old Town", {-240, 0, -60}, {1, 0, 0}},
    {"Stadium", {-160, 0, -240}, {0, 0, 1}},
    {"Airport Shuttle", {240, 0, 60}, {-1, 0, 0}},
};

Plaza MakePlaza(const PlazaSpot& spot, const RoadGraph& roads)
{
    Plaza p;
    p.name = spot.name;
    p.frontage = Flat(spot.onRoad) + spot.side * kHalfRoad;
    p.heading = HeadingOf(spot.side);
    p.edge = roads.Nearest(spot.onRoad).edge;
    // The square and the whole road in front of it, long enough to hold a stopped bus either way.
    p.walkCenter = {0, -0.1f, (p.depth - kRoadWidth) * 0.5f};
    p.walkSize = {p.length + 8, 0.2f, p.depth + kRoadWidth};

    const Color planter = Color::Hex(0x5d7a3a), kiosk = Color::Hex(0xc8643c);
    const Vector3 local[3][2] = {{{-11, 0.5f, 10}, {4, 1, 2}}, {{11, 0.5f, 10}, {4, 1, 2}}, {{0, 1.5f, 16}, {6, 3, 3}}};
    for (int k = 0; k < 3; ++k)
        p.obstacles.push_back(MakeBox(p.ToWorld(local[k][0]), local[k][1], p.heading, k < 2 ? planter : kiosk));
    return p;
}

// --- Kerbs ---

// Intervals [a, b] of distance along a segment where the kerb on one side is left out.
using Gaps = std::vector<std::pair<float, float>>;

void AddKerbs(TownLayout& town)
{
    const Color kerb = Color::Hex(0xb8b8b0), footway = Color::Hex(0xa4a49c);
    const RoadGraph& g = town.roads;
    for (int ei = 0; ei < static_cast<int>(g.edges().size()); ++ei) {
        const RoadEdge& e = g.edges()[ei];
        for (size_t s = 1; s < e.points.size(); ++s) {
            const Vector3 a = e.points[s - 1], b = e.points[s];
            const Vector3 d = Flat(b - a).Normalized();
            const float len = Flat(b - a).Magnitude();
            // Junction ends leave the corner open; bend points only a small gap.
            const float startTrim = s == 1 ? kJunctionKerbGap : 1.0f;
            const float endTrim = s + 1 == e.points.size() ? kJunctionKerbGap : 1.0f;
            for (int side = -1; side <= 1; side += 2) {
                const Vector3 normal = RightOf(d) * static_cast<float>(side);
                Gaps gaps;
                for (const Plaza& p : town.plazas) {
                    if (p.edge != ei) continue;
                    if (Vector3::Dot(HeadingVector(p.heading), normal) < 0.9f) continue;
                    const float at = Vector3::Dot(p.frontage - a, d);
                    gaps.push_back({at - p.length * 0.5f - 2, at + p.length * 0.5f + 2});
                }
                std::sort(gaps.begin(), gaps.end());
                float from = startTrim;
                auto emit = [&](float u0, float u1) {
                    if (u1 - u0 < 2) return;
                    const Vector3 along = a + d * ((u0 + u1) * 0.5f);
                    const Vector3 edge = along + normal * (kHalfRoad + kKerbWidth * 0.5f);
                    const Vector3 walk = along + normal * (kHalfRoad + kKerbWidth + kFootway * 0.5f);
                    town.kerbs.push_back(MakeBox({edge.x, kKerbHeight * 0.5f, edge.z}, {kKerbWidth, kKerbHeight, u1 - u0},
                                                 HeadingOf(d), kerb, "kerb"));
                    town.kerbs.push_back(MakeBox({walk.x, kKerbHeight * 0.5f, walk.z}, {kFootway, kKerbHeight, u1 - u0},
                                                 HeadingOf(d), footway, "sidewalk"));
                };
                for (const auto& [g0, g1] : gaps) {
                    emit(from, std::min(g0, len - endTrim));
                    from = std::max(from, g1);
                }
                emit(from, len - endTrim);
            }
        }
    }
}

// --- Buildings and trees ---

bool ClearOfRoads(const TownLayout& town, const Rect2& footprint, float margin)
{
    for (const RoadEdge& e : town.roads.edges())
        for (size_t s = 1; s < e.points.size(); ++s)
            if (Overlap(footprint, Corridor(e.points[s - 1], e.points[s], margin))) return false;
    return true;
}

bool ClearOfPlazas(const TownLayout& town, const Rect2& footprint, float margin)
{
    for (const Plaza& p : town.plazas) {
        const Rect2 square{p.ToWorld({0, 0, p.depth * 0.5f}), p.length * 0.5f + margin, p.depth * 0.5f + margin, p.heading};
        if (Overlap(footprint, square)) return false;
    }
    return true;
}

bool ClearOfJunctions(const TownLayout& town, const TownBox& box)
{
    for (size_t n = 0; n < town.roads.nodes().size(); ++n)
        if (!town.roads.EdgesAt(static_cast<int>(n)).empty() &&
            box.FootprintDistance(town.roads.nodes()[n]) < kCornerClearance)
            return false;
    return true;
}

bool IsPark(int i, int j) { return i == 1 && (j == 2 || j == 3); }

const TownDistrict& DistrictOf(const TownLayout& town, int i, int j)
{
    for (const TownDistrict& d : town.districts)
        for (const auto& [c, r] : d.blocks)
            if (c == i && r == j) return d;
    return town.districts.front();
}

// Shipping containers stacked in rows on a lot, one to three high.
void AddContainerYard(TownLayout& town, Dice& dice, float x0, float x1, float z0, float z1)
{
    const Color boxes[] = {Color::Hex(0x2b6cb0), Color::Hex(0xc53030), Color::Hex(0xdd6b20), Color::Hex(0x2f855a),
                           Color::Hex(0x718096), Color::Hex(0xd69e2e)};
    constexpr float kWidth = 2.5f, kHeight = 2.6f, kLength = 6.1f;
    const bool alongX = (x1 - x0) > (z1 - z0);
    for (float a = (alongX ? z0 : x0) + 1; a + kWidth < (alongX ? z1 : x1) - 1; a += kWidth + 0.6f)
        for (float b = (alongX ? x0 : z0) + 1; b + kLength < (alongX ? x1 : z1) - 1; b += kLength + 1.5f) {
            if (dice.Uniform() < 0.2f) continue;
            const int high = 1 + dice.Pick(3);
            const float cx = alongX ? b + kLength * 0.5f : a + kWidth * 0.5f;
            const float cz = alongX ? a + kWidth * 0.5f : b + kLength * 0.5f;
            TownBox stack = MakeBox({cx, high * kHeight * 0.5f, cz}, {kWidth, high * kHeight, kLength}, alongX ? 90.0f : 0.0f,
                                    boxes[dice.Pick(6)], "brick");
            const Rect2 fp = FootprintOf(stack);
            if (!ClearOfRoads(town, fp, kSidewalk) || !ClearOfPlazas(town, fp, 3) || !ClearOfJunctions(town, stack)) continue;
            town.buildings.push_back(stack);
        }
}

void AddBuildings(TownLayout& town)
{
    Dice dice(0x42757344726976ull);
    const Color trunk = Color::Hex(0x6b4a2b);
    for (int j = 0; j < kTownBlocks; ++j)
        for (int i = 0; i < kTownBlocks; ++i) {
            if (IsPark(i, j)) continue;
            const TownDistrict& look = DistrictOf(town, i, j);
            const float x0 = kGrid[i] + kHalfRoad + kSidewalk, x1 = kGrid[i + 1] - kHalfRoad - kSidewalk;
            const float z0 = kGrid[j] + kHalfRoad + kSidewalk, z1 = kGrid[j + 1] - kHalfRoad - kSidewalk;
            // Lots: the block cut into strips of random width with alleys between.
            auto cut = [&](float lo, float hi) {
                std::vector<std::pair<float, float>> lots;
                float at = lo;
                while (hi - at > 14) {
                    float w = dice.Range(16, 28);
                    if (hi - at - w < 16) w = hi - at;
                    lots.push_back({at, at + w});
                    at += w + 4;
                }
                return lots;
            };
            const auto cols = cut(x0, x1), rows = cut(z0, z1);
            for (size_t c = 0; c < cols.size(); ++c)
                for (size_t r = 0; r < rows.size(); ++r) {
                    const bool edgeLot = c == 0 || r == 0 || c + 1 == cols.size() || r + 1 == rows.size();
                    if (!edgeLot && dice.Uniform() < look.courtyards) continue;
                    if (dice.Uniform() < look.containerYards) {
                        AddContainerYard(town, dice, cols[c].first, cols[c].second, rows[r].first, rows[r].second);
                        continue;
                    }
                    // A front garden: the house stands back from the lot's edges behind a few trees.
                    const bool garden = dice.Uniform() < look.gardens;
                    const float inset = garden ? 7 : dice.Range(0, 2);
                    const float w = cols[c].second - cols[c].first - inset, d = rows[r].second - rows[r].first - inset;
                    if (w < 5 || d < 5) continue;
                    const float* range = edgeLot ? look.edgeHeight : look.innerHeight;
                    const float h = dice.Range(range[0], range[1]);
                    const Vector3 centre{(cols[c].first + cols[c].second) * 0.5f, h * 0.5f,
                                         (rows[r].first + rows[r].second) * 0.5f};
                    const Color colour = look.palette.empty() ? Color::Hex(0xd9c7a7)
                                                              : look.palette[static_cast<size_t>(dice.Pick(static_cast<int>(look.palette.size())))];
                    TownBox b = MakeBox(centre, {w, h, d}, 0, colour, dice.Uniform() < look.windows ? "windows" : "brick");
                    const Rect2 fp = FootprintOf(b);
                    if (!ClearOfRoads(town, fp, kSidewalk) || !ClearOfPlazas(town, fp, 3) || !ClearOfJunctions(town, b))
                        continue;
                    town.buildings.push_back(b);
                    if (dice.Uniform() < look.chimneys) {
                        const float tall = h + dice.Range(8, 16);
                        TownBox chimney = MakeBox({centre.x + w * 0.3f, tall * 0.5f, centre.z + d * 0.3f}, {2.2f, tall, 2.2f}, 0,
                                                  Color::Hex(0x8a3b2a), "brick");
                        chimney.round = true;
                        town.buildings.push_back(chimney);
                    }
                    if (garden)
                        for (const Vector3 at : {Vector3{centre.x - w * 0.5f - 2, 2, centre.z - d * 0.5f - 2},
                                                 Vector3{centre.x + w * 0.5f + 2, 2, centre.z - d * 0.5f - 2},
                                                 Vector3{centre.x - w * 0.5f - 2, 2, centre.z + d * 0.5f + 2},
                                                 Vector3{centre.x + w * 0.5f + 2, 2, centre.z + d * 0.5f + 2}}) {
                            const Rect2 crown{Flat(at), 3, 3, 0};
                            if (!ClearOfRoads(town, crown, 2) || !ClearOfPlazas(town, crown, 2)) continue;
                            town.trees.push_back(MakeBox(at, {0.8f, 4, 0.8f}, 0, trunk));
                        }
                }
        }
}

void AddPavementsAndTrees(TownLayout& town)
{
    const Color pavement = Color::Hex(0x9a9a94), lawn = Color::Hex(0x4f8a3c), trunk = Color::Hex(0x6b4a2b);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const float x0 = kGrid[i] + kHalfRoad, x1 = kGrid[i + 1] - kHalfRoad;
            const float z0 = kGrid[j] + kHalfRoad, z1 = kGrid[j + 1] - kHalfRoad;
            if (IsPark(i, j)) continue;
            town.pavements.push_back(
                MakeBox({(x0 + x1) * 0.5f, 0.005f, (z0 + z1) * 0.5f}, {x1 - x0, 0.01f, z1 - z0}, 0, pavement, "sidewalk"));
        }
    // The park: one lawn over both cells (the road between them is left out), trees on a loose grid.
    const float px0 = kGrid[1] + kHalfRoad, px1 = kGrid[2] - kHalfRoad, pz0 = kGrid[2] + kHalfRoad, pz1 = kGrid[4] - kHalfRoad;
    town.pavements.push_back(
        MakeBox({(px0 + px1) * 0.5f, 0.005f, (pz0 + pz1) * 0.5f}, {px1 - px0, 0.01f, pz1 - pz0}, 0, lawn, "grass"));
    Dice dice(0x5472656573ull);
    for (float z = pz0 + 12; z < pz1 - 8; z += 22)
        for (float x = px0 + 12; x < px1 - 8; x += 22) {
            const Vector3 at{x + dice.Range(-5, 5), 2, z + dice.Range(-5, 5)};
            TownBox t = MakeBox(at, {0.8f, 4, 0.8f}, 0, trunk);
            const Rect2 fp{Flat(at), 3, 3, 0};
            if (!ClearOfRoads(town, fp, 2) || !ClearOfPlazas(town, fp, 2)) continue;
            town.trees.push_back(t);
        }
}

void AddSurfaces(TownLayout& town)
{
    // Junctions and bends in the roads' own asphalt, without their markings, so they do not stand out
    // as dark patches.
    const auto asphalt = [](Vector3 at, float width) {
        return MakeBox(at, {width, 0.02f, width}, 0, Color::White(), "asphalt");
    };
    const RoadGraph& g = town.roads;
    for (const RoadEdge& e : g.edges())
        for (size_t s = 1; s < e.points.size(); ++s) {
            const Vector3 a = e.points[s - 1], b = e.points[s];
            const Vector3 mid = (a + b) * 0.5f;
            const float len = Flat(b - a).Magnitude();
            TownBox r = MakeBox({mid.x, 0.01f, mid.z}, {kRoadWidth, 0.02f, len}, HeadingOf(b - a), Color::White(), "road");
            town.roadSurfaces.push_back(r);
            // A bend: a disc just under the two strips fills the wedge between them and leaves their markings whole.
            if (s + 1 < e.points.size()) {
                TownBox disc = asphalt({b.x, 0.008f, b.z}, kRoadWidth);
                disc.round = true;
                town.junctions.push_back(disc);
            }
        }
    for (int n = 0; n < static_cast<int>(g.nodes().size()); ++n) {
        const std::vector<int> at = g.EdgesAt(n);
        if (at.size() < 3) continue;
        const Vector3 p = g.nodes()[n];
        town.junctions.push_back(asphalt({p.x, 0.014f, p.z}, kRoadWidth));
    }
}

// Lamps at the back of the pavements, on alternate sides, clear of junctions and plazas.
void AddStreetLights(TownLayout& town)
{
    constexpr float kSpacing = 34, kClearOfJunction = 16;
    constexpr float kFromCentre = kHalfRoad + kSidewalk - 0.5f;
    const RoadGraph& g = town.roads;
    int side = 1;
    for (const RoadEdge& e : g.edges())
        for (size_t s = 1; s < e.points.size(); ++s) {
            const Vector3 a = e.points[s - 1], b = e.points[s];
            const Vector3 d = Flat(b - a).Normalized();
            const float len = Flat(b - a).Magnitude();
            for (float u = std::min(kSpacing * 0.5f, len * 0.5f); u < len; u += kSpacing) {
                side = -side;
                const Vector3 normal = RightOf(d) * static_cast<float>(side);
                const Vector3 at = Flat(a + d * u) + normal * kFromCentre;
                bool clear = town.PlazaAt(at, 3) < 0;
                for (size_t n = 0; clear && n < g.nodes().size(); ++n)
                    clear = g.EdgesAt(static_cast<int>(n)).empty() || (Flat(g.nodes()[n]) - Flat(a + d * u)).Magnitude() > kClearOfJunction;
                if (clear)
                    town.streetLights.push_back(
                        MakeBox(at + Vector3{0, 3.25f, 0}, {0.3f, 6.5f, 0.3f}, HeadingOf(normal * -1.0f), Color::Hex(0x3b4148)));
            }
        }
}

void AddWalls(TownLayout& town)
{
    const Color brick = Color::Hex(0x8a6f5a);
    const float c = kWallInside + 1, len = 2 * kWallInside + 4;
    town.walls.push_back(MakeBox({0, 2, c}, {len, 4, 2}, 0, brick, "brick"));
    town.walls.push_back(MakeBox({0, 2, -c}, {len, 4, 2}, 0, brick, "brick"));
    town.walls.push_back(MakeBox({c, 2, 0}, {2, 4, len}, 0, brick, "brick"));
    town.walls.push_back(MakeBox({-c, 2, 0}, {2, 4, len}, 0, brick, "brick"));
}

}  // namespace

// --- TownBox and Plaza ---

float TownBox::FootprintDistance(const Vector3& point) const
{
    const Vector3 rel = Flat(point - center);
    const Vector3 ax = RightOf(HeadingVector(heading)), az = HeadingVector(heading);
    const float dx = std::max(0.0f, std::abs(Vector3::Dot(rel, ax)) - size.x * 0.5f);
    const float dz = std::max(0.0f, std::abs(Vector3::Dot(rel, az)) - size.z * 0.5f);
    return std::sqrt(dx * dx + dz * dz);
}

bool TownBox::FootprintContains(const Vector3& point, float margin) const
{
    const Vector3 rel = Flat(point - center);
    const Vector3 ax = RightOf(HeadingVector(heading)), az = HeadingVector(heading);
    return std::abs(Vector3::Dot(rel, ax)) <= size.x * 0.5f + margin && std::abs(Vector3::Dot(rel, az)) <= size.z * 0.5f + margin;
}

Vector3 Plaza::ToWorld(const Vector3& local) const
{
    const Vector3 z = HeadingVector(heading), x = RightOf(z);
    return frontage + x * local.x + Vector3::Up() * local.y + z * local.z;
}

Vector3 Plaza::ToLocal(const Vector3& world) const
{
    const Vector3 z = HeadingVector(heading), x = RightOf(z);
    const Vector3 rel = world - frontage;
    return {Vector3::Dot(rel, x), rel.y, Vector3::Dot(rel, z)};
}

bool Plaza::Contains(const Vector3& world, float margin) const
{
    const Vector3 l = ToLocal(world);
    return std::abs(l.x) <= length * 0.5f + margin && l.z >= -margin && l.z <= depth + margin;
}

bool Plaza::IsWalkable(const Vector3& world, float clearance) const
{
    const Vector3 l = ToLocal(world);
    if (std::abs(l.x - walkCenter.x) > walkSize.x * 0.5f - clearance ||
        std::abs(l.z - walkCenter.z) > walkSize.z * 0.5f - clearance)
        return false;
    for (const TownBox& o : obstacles)
        if (o.FootprintContains(world, clearance)) return false;
    return true;
}

int TownLayout::PlazaAt(const Vector3& point, float margin) const
{
    for (size_t i = 0; i < plazas.size(); ++i)
        if (plazas[i].Contains(point, margin)) return static_cast<int>(i);
    return -1;
}

const TownDistrict* TownLayout::FindDistrict(const std::string& name) const
{
    for (const TownDistrict& d : districts)
        if (d.name == name) return &d;
    return nullptr;
}

std::string TownLayout::DistrictNames() const
{
    std::string s;
    for (const TownDistrict& d : districts) s += (s.empty() ? "\"" : ", \"") + d.name + "\"";
    return s;
}

// --- Layout ---

TownLayout MakeTownLayout(const std::vector<TownDistrict>& districts)
{
    TownLayout town;
    town.districts = districts;
    if (town.districts.empty()) {
        TownDistrict plain;
        plain.name = "Town";
        plain.palette = {Color::Hex(0xd9c7a7), Color::Hex(0xb5651d), Color::Hex(0x9aa5b1), Color::Hex(0xe8e1d3)};
        town.districts.push_back(plain);
    }
    BuildRoads(town.roads);
    town.minX = town.minZ = -kWallInside + 1;
    town.maxX = town.maxZ = kWallInside - 1;
    for (const PlazaSpot& spot : kPlazaSpots) town.plazas.push_back(MakePlaza(spot, town.roads));
    AddSurfaces(town);
    AddKerbs(town);
    AddStreetLights(town);
    AddPavementsAndTrees(town);
    AddBuildings(town);
    AddWalls(town);
    // In the northbound lane south of the centre, facing up the road.
    town.freeRidePosition = {town.roads.lane.offset, 0.5f, -60};
    town.freeRideHeading = 0;
    return town;
}

const TownLayout& GameTown()
{
    static const TownLayout town = [] {
        std::vector<TownDistrict> districts;
        if (const std::string error = LoadTownDistricts(districts); !error.empty())
            engine::Log::Error(error + "; the town is built as one plain district");
        return MakeTownLayout(districts);
    }();
    return town;
}
