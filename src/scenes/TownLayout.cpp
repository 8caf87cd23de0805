// The town as data. BuildTown (TownBuild.cpp) turns it into scene objects.
//
// Index
//   --- Geometry helpers ---
//   --- Roads ---        grid, rounded outer corners, the S-bend, the park, the outer streets
//   --- Plazas ---
//   --- Kerbs ---
//   --- Buildings and trees ---
//   --- The edges ---    quay and sea, rail siding, suburb street trees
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
const float kGrid[5] = {-240, -120, 0, 120, 240};
// Past the grid: the harbour's quay road to the east, the works road to the south, the suburb's
// crescent to the north. The west keeps the grid's ring road.
constexpr float kQuayRoadX = 360;
constexpr float kQuayEdgeX = 388;        // the quay's edge over the water: the apron holds cranes and the stop
constexpr float kWorksRoadZ = -360;
constexpr float kCrescentTopZ = 340;
constexpr float kRailZ = -398;           // the siding south of the works road
constexpr float kOuterCornerRadius = 40;
// Inner faces of the edge walls (the quay's parapet is the east one).
constexpr float kWallWest = -262, kWallSouth = -414, kWallNorth = 394;
constexpr float kSeaLevel = -1.6f;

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
    // The works' west street leaves the south ring halfway along a block, at a T-junction: a fourth
    // road at the crossing west of the middle would move the lights off the free ride's first
    // junction (they go to every other four-way crossing, from the south-west).
    const int worksWest = g.AddNode({-60, 0, kGrid[0]});

    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 4; ++i) {
            if (IsOuterCorner(i, j) || IsOuterCorner(i + 1, j)) continue;
            if (i == 1 && j == 3) continue;  // the park runs across here
            if (j == 0 && i == 1) {
                g.AddEdge(NodeIndex(i, j), worksWest);
                g.AddEdge(worksWest, NodeIndex(i + 1, j));
                continue;
            }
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

    // A loop out of the grid: from grid node a, straight out to the far line, round a 40 m corner
    // and along it to node far. The corner's points, from the grid side.
    auto outAndAlong = [&](int a, const Vector3& cornerPoint, const Vector3& towardsFar, int far) {
        const Vector3 from = g.nodes()[a];
        const Vector3 out = Flat(cornerPoint - from).Normalized();
        const Vector3 centre = cornerPoint - out * kOuterCornerRadius + towardsFar * kOuterCornerRadius;
        std::vector<Vector3> via;
        for (int k = 0; k <= 4; ++k) {
            const float phi = k * 22.5f * engine::kDeg2Rad;
            via.push_back(centre + out * (kOuterCornerRadius * std::sin(phi)) - towardsFar * (kOuterCornerRadius * std::cos(phi)));
        }
        g.AddEdge(a, far, via);
    };
    // The harbour: the quay road along the water, reached from the east ring at z = -120, 0 and
    // (round a corner) +120.
    const int quaySouth = g.AddNode({kQuayRoadX, 0, -120}), quay = g.AddNode({kQuayRoadX, 0, 0});
    g.AddEdge(NodeIndex(4, 1), quaySouth);
    g.AddEdge(quaySouth, quay);
    g.AddEdge(NodeIndex(4, 2), quay);
    outAndAlong(NodeIndex(4, 3), {kQuayRoadX, 0, 120}, {0, 0, -1}, quay);
    // The works road: from that street east along the rail yard, crossed by the street south out
    // of the ring's crossing at x = 120, and round the corner up the quay.
    const int works = g.AddNode({120, 0, kWorksRoadZ});
    outAndAlong(worksWest, {-60, 0, kWorksRoadZ}, {1, 0, 0}, works);
    g.AddEdge(NodeIndex(3, 0), works);
    outAndAlong(works, {kQuayRoadX, 0, kWorksRoadZ}, {0, 0, 1}, quaySouth);
    // The suburb's crescent: two quarter ellipses from the north ring's inner crossings meeting a
    // straight street up the middle. Chords of 30 m and more at the junctions leave room for the
    // lane's turns there at their full radius.
    const int top = g.AddNode({0, 0, kCrescentTopZ});
    for (int side : {-1, 1}) {
        std::vector<Vector3> via;
        constexpr int kSteps = 5;
        for (int k = 1; k < kSteps; ++k) {
            const float theta = k * 90.0f / kSteps * engine::kDeg2Rad;
            via.push_back({side * 120 * std::cos(theta), 0, kGrid[4] + (kCrescentTopZ - kGrid[4]) * std::sin(theta)});
        }
        g.AddEdge(NodeIndex(side < 0 ? 1 : 3, 4), top, via);
    }
    g.AddEdge(NodeIndex(2, 4), top);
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
    {"Harbour", {kQuayRoadX, 0, -60}, {1, 0, 0}},
    {"Park Gate", {-120, 0, 60}, {1, 0, 0}},
    {"University", {60, 0, 240}, {0, 0, -1}},
    {"Hospital", {180, 0, 120}, {0, 0, 1}},
    {"Old Town", {-240, 0, -60}, {1, 0, 0}},
    {"Stadium", {40, 0, kWorksRoadZ}, {0, 0, -1}},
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
bool IsGridCell(int i, int j) { return i >= 0 && i < 4 && j >= 0 && j < 4; }
// Cells past the grid that are paved right across: the harbour's and the works' yards.
bool IsPavedOuterCell(int i, int j) { return (i == 4 && j >= -1 && j <= 2) || (j == -1 && i >= 1); }
float CellX(int i) { return kGrid[0] + 120.0f * static_cast<float>(i); }
float CellZ(int j) { return kGrid[0] + 120.0f * static_cast<float>(j); }

// The district a cell is in: grid cells no district names take the first one's look; cells past
// the grid are built only where a district names them.
const TownDistrict* DistrictOf(const TownLayout& town, int i, int j)
{
    for (const TownDistrict& d : town.districts)
        for (const auto& [c, r] : d.blocks)
            if (c == i && r == j) return &d;
    return IsGridCell(i, j) ? &town.districts.front() : nullptr;
}

// Shipping containers stacked in rows on a lot, one to three high.
void AddContainerYard(TownLayout& town, Dice& dice, float x0, float x1, float z0, float z1, std::vector<TownBox>& out)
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
            out.push_back(stack);
        }
}

void AddBuildings(TownLayout& town)
{
    Dice dice(0x42757344726976ull);
    const Color trunk = Color::Hex(0x6b4a2b);
    for (int j = kFirstTownRow; j <= kLastTownRow; ++j)
        for (int i = kFirstTownColumn; i <= kLastTownColumn; ++i) {
            if (IsPark(i, j)) continue;
            const TownDistrict* district = DistrictOf(town, i, j);
            if (!district) continue;
            const TownDistrict& look = *district;
            const float x0 = CellX(i) + kHalfRoad + kSidewalk, x1 = CellX(i + 1) - kHalfRoad - kSidewalk;
            const float z0 = CellZ(j) + kHalfRoad + kSidewalk, z1 = CellZ(j + 1) - kHalfRoad - kSidewalk;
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
                        AddContainerYard(town, dice, cols[c].first, cols[c].second, rows[r].first, rows[r].second,
                                         town.buildings);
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
    for (int j = kFirstTownRow; j <= kLastTownRow; ++j)
        for (int i = kFirstTownColumn; i <= kLastTownColumn; ++i) {
            const float x0 = CellX(i) + kHalfRoad, x1 = CellX(i + 1) - kHalfRoad;
            const float z0 = CellZ(j) + kHalfRoad, z1 = CellZ(j + 1) - kHalfRoad;
            if (IsPark(i, j) || !(IsGridCell(i, j) || (IsPavedOuterCell(i, j) && DistrictOf(town, i, j)))) continue;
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
    const Color brick = Color::Hex(0x8a6f5a), concrete = Color::Hex(0xa39e93);
    const float midX = (kWallWest + kQuayEdgeX) * 0.5f, lenX = kQuayEdgeX - kWallWest + 4;
    const float midZ = (kWallSouth + kWallNorth) * 0.5f, lenZ = kWallNorth - kWallSouth + 4;
    town.walls.push_back(MakeBox({midX, 2, kWallNorth + 1}, {lenX, 4, 2}, 0, brick, "brick"));
    town.walls.push_back(MakeBox({midX, 2, kWallSouth - 1}, {lenX, 4, 2}, 0, brick, "brick"));
    town.walls.push_back(MakeBox({kWallWest - 1, 2, midZ}, {2, 4, lenZ}, 0, brick, "brick"));
    // The quay's edge: a concrete face from under the water up to a parapet a bus cannot climb.
    const float top = 1.0f, bottom = kSeaLevel - 2;
    town.walls.push_back(MakeBox({kQuayEdgeX + 0.7f, (top + bottom) * 0.5f, midZ}, {1.4f, top - bottom, lenZ}, 0, concrete));
}

// --- The edges ---

// The harbour beyond the quay road: the apron with its cranes, stacks and bollards, the quay's
// edge, the sea and ships moored along it.
void AddHarbourEdge(TownLayout& town)
{
    const float apronIn = kQuayRoadX + kHalfRoad + kSidewalk, apronOut = kQuayEdgeX - 2;
    const float apronPaving = kQuayRoadX + kHalfRoad;  // under the footway, so no strip of grass shows
    const float south = kWallSouth + 2, north = kWallNorth - 2;
    auto clearOfStop = [&](float z0, float z1) {
        for (const Plaza& p : town.plazas)
            if (p.frontage.x > kQuayRoadX && z1 > p.frontage.z - p.length * 0.5f - 4 && z0 < p.frontage.z + p.length * 0.5f + 4)
                return false;
        return true;
    };
    // The sea, to the fog and past it, under the quay's level.
    town.scenery.push_back(MakeBox({kQuayEdgeX + 700, kSeaLevel, 0}, {1400, 0.05f, 3200}, 0, Color::Hex(0x2d5f80)));
    town.scenery.push_back(MakeBox({(apronPaving + kQuayEdgeX) * 0.5f, 0.005f, (south + north) * 0.5f},
                                   {kQuayEdgeX - apronPaving, 0.01f, north - south}, 0, Color::Hex(0xb3ada2), "sidewalk"));

    // Bollards along the edge, where ships tie up.
    const Color iron = Color::Hex(0x2d3136);
    for (float z = south + 6; z < north - 4; z += 16) {
        if (!clearOfStop(z, z)) continue;
        TownBox b = MakeBox({kQuayEdgeX - 1.0f, 0.4f, z}, {0.5f, 0.8f, 0.5f}, 0, iron);
        b.round = true;
        town.fixtures.push_back(b);
    }

    // Ship-to-shore cranes straddling the edge: legs on the apron, the boom out over the water.
    const Color craneRed = Color::Hex(0xd2552b), machinery = Color::Hex(0xe8e4da);
    constexpr float kCraneHeight = 30;
    for (float z : {-150.0f, 30.0f, 120.0f}) {
        for (float x : {apronIn + 2.5f, apronOut - 0.5f})
            for (float dz : {-6.0f, 6.0f})
                town.fixtures.push_back(MakeBox({x, kCraneHeight * 0.5f, z + dz}, {1.2f, kCraneHeight, 1.2f}, 0, craneRed));
        for (float dz : {-6.0f, 6.0f})
            town.scenery.push_back(MakeBox({(apronIn + apronOut) * 0.5f + 1, 13, z + dz}, {apronOut - apronIn - 1, 1.0f, 0.8f}, 0, craneRed));
        town.scenery.push_back(MakeBox({kQuayEdgeX + 12, kCraneHeight + 1.2f, z}, {80, 2.4f, 3.0f}, 0, craneRed));
        town.scenery.push_back(MakeBox({apronIn + 4, kCraneHeight + 4, z}, {8, 5, 9}, 0, machinery, "windows"));
        for (float dz : {-6.0f, 6.0f})
            town.scenery.push_back(MakeBox({(apronIn + apronOut) * 0.5f + 1, kCraneHeight, z + dz}, {apronOut - apronIn + 2, 1.4f, 1.4f}, 0, craneRed));
    }

    // Stacks of containers on the apron between the cranes and clear of the stop.
    Dice dice(0x51756179ull);
    const std::pair<float, float> yards[] = {{-330, -170}, {-138, -90}, {50, 110}, {140, 300}};
    for (const auto& [z0, z1] : yards)
        if (clearOfStop(z0, z1)) AddContainerYard(town, dice, apronIn + 4, apronOut - 2, z0, z1, town.fixtures);

    // Ships alongside: hull, a deck of containers, the bridge house at the stern and its funnel.
    struct Ship {
        float z0, z1, beam;
        Color hull;
    };
    const Ship ships[] = {{-245, -125, 22, Color::Hex(0x7a2d2a)}, {25, 155, 24, Color::Hex(0x1f3b5a)}, {220, 290, 14, Color::Hex(0x2f4f3f)}};
    const Color deck[] = {Color::Hex(0x2b6cb0), Color::Hex(0xc53030), Color::Hex(0xdd6b20), Color::Hex(0x2f855a), Color::Hex(0xd69e2e)};
    for (const Ship& ship : ships) {
        const float x = kQuayEdgeX + 3 + ship.beam * 0.5f, length = ship.z1 - ship.z0;
        const float deckY = kSeaLevel + 7;
        town.scenery.push_back(MakeBox({x, (kSeaLevel - 3 + deckY) * 0.5f, (ship.z0 + ship.z1) * 0.5f},
                                       {ship.beam, deckY - kSeaLevel + 3, length}, 0, ship.hull));
        TownBox bow = MakeBox({x, (kSeaLevel - 3 + deckY) * 0.5f, ship.z1}, {ship.beam, deckY - kSeaLevel + 3, ship.beam}, 0, ship.hull);
        bow.round = true;
        town.scenery.push_back(bow);
        town.scenery.push_back(MakeBox({x, deckY + 6, ship.z0 + 9}, {ship.beam - 2, 12, 12}, 0, machinery, "windows"));
        TownBox funnel = MakeBox({x, deckY + 15, ship.z0 + 6}, {3.5f, 6, 3.5f}, 0, ship.hull);
        funnel.round = true;
        town.scenery.push_back(funnel);
        int k = 0;
        for (float z = ship.z0 + 19; z + 13 < ship.z1; z += 14, ++k)
            town.scenery.push_back(MakeBox({x, deckY + 1.3f * (2 + k % 3), z + 6}, {ship.beam - 3, 2.6f * (2 + k % 3), 12.5f}, 0,
                                           deck[k % 5], "brick"));
    }
}

// The works' rail siding south of the works road: a fenced yard, the track and wagons on it.
void AddWorksEdge(TownLayout& town)
{
    const float west = kWallWest + 4, east = kQuayEdgeX - 4;
    const float yardNorth = kWorksRoadZ - kHalfRoad - kSidewalk, fenceZ = kRailZ + 6;
    town.scenery.push_back(MakeBox({(west + east) * 0.5f, 0.005f, (yardNorth + fenceZ) * 0.5f}, {east - west, 0.01f, yardNorth - fenceZ}, 0,
                                   Color::Hex(0xa7a29a), "sidewalk"));
    // The fence, in lengths with a gap for the yard's gate behind the stop.
    const Color mesh = Color::Hex(0x78828c, 0.85f);
    for (const auto& [x0, x1] : {std::pair{west, 10.0f}, std::pair{70.0f, east}})
        town.fixtures.push_back(MakeBox({(x0 + x1) * 0.5f, 1.1f, fenceZ}, {x1 - x0, 2.2f, 0.12f}, 0, mesh));
    // The track on its ballast, ending at a buffer stop short of the quay.
    const float trackEnd = kQuayRoadX;
    town.scenery.push_back(MakeBox({(west + trackEnd) * 0.5f, 0.05f, kRailZ}, {trackEnd - west, 0.1f, 4.2f}, 0, Color::Hex(0x7d756a)));
    for (float side : {-0.72f, 0.72f})
        town.scenery.push_back(MakeBox({(west + trackEnd) * 0.5f, 0.18f, kRailZ + side}, {trackEnd - west, 0.16f, 0.1f}, 0, Color::Hex(0x5c5f63)));
    town.fixtures.push_back(MakeBox({trackEnd + 1, 0.7f, kRailZ}, {1.2f, 1.4f, 3.2f}, 0, Color::Hex(0xc53030)));
    // Two rakes of wagons: box vans and tanks.
    const Color vans[] = {Color::Hex(0x8c4a32), Color::Hex(0x5e646b), Color::Hex(0x3f5c4a)};
    int k = 0;
    for (const auto& [x0, count] : {std::pair{-230.0f, 6}, std::pair{130.0f, 5}})
        for (int w = 0; w < count; ++w, ++k) {
            TownBox wagon = MakeBox({x0 + w * 15.5f, 2.1f, kRailZ}, {14, 3.0f, 3.0f}, 0, vans[k % 3], k % 4 == 3 ? "" : "brick");
            town.fixtures.push_back(wagon);
        }
    // Stacks in the yard between the road and the fence.
    Dice dice(0x576f726b73ull);
    for (const auto& [x0, x1] : {std::pair{-240.0f, -90.0f}, std::pair{30.0f, 230.0f}})
        AddContainerYard(town, dice, x0, x1, fenceZ + 3, yardNorth - 1, town.fixtures);
}

// Street trees along the suburb's crescent and a windbreak along the north wall.
void AddSuburbEdge(TownLayout& town)
{
    const Color trunk = Color::Hex(0x6b4a2b);
    const RoadGraph& g = town.roads;
    auto plant = [&](const Vector3& at) {
        const Rect2 crown{Flat(at), 3, 3, 0};
        TownBox t = MakeBox({at.x, 2, at.z}, {0.8f, 4, 0.8f}, 0, trunk);
        if (!ClearOfRoads(town, crown, 1.5f) || !ClearOfPlazas(town, crown, 2) || !ClearOfJunctions(town, t)) return;
        for (const TownBox& b : town.buildings)
            if (b.FootprintDistance(at) < 3) return;
        town.trees.push_back(t);
    };
    for (const RoadEdge& e : g.edges()) {
        if (e.points.front().z < kGrid[4] - 1 || e.points.back().z < kGrid[4] + 1 || e.points.size() < 3) continue;  // the crescent's curves
        for (size_t s = 1; s < e.points.size(); ++s) {
            const Vector3 a = e.points[s - 1], b = e.points[s];
            const Vector3 out = RightOf(Flat(b - a).Normalized());
            for (float side : {-1.0f, 1.0f})
                for (float t : {0.25f, 0.75f}) plant(a + (b - a) * t + out * (side * (kHalfRoad + kSidewalk + 1.5f)));
        }
    }
    // On a 16 m grid about the middle street, which leaves a gap in line with it.
    for (float x = 8; x < kQuayEdgeX - 8; x += 16)
        for (float side : {-1.0f, 1.0f})
            if (side * x > kWallWest + 8) plant({side * x, 0, kWallNorth - 6});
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
    // Past the circle round the footprint it cannot be inside, whichever way the box is turned:
    // most asks are about boxes far off, and the turn costs a sine and a cosine.
    const float hx = std::abs(size.x) * 0.5f + margin, hz = std::abs(size.z) * 0.5f + margin;
    const float reach = std::sqrt(hx * hx + hz * hz) * 1.001f + 0.01f;
    if (rel.SqrMagnitude() > reach * reach) return false;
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
    town.minX = kWallWest + 1;
    town.maxX = kQuayEdgeX - 1;
    town.minZ = kWallSouth + 1;
    town.maxZ = kWallNorth - 1;
    town.groundMinX = kWallWest - 8;
    town.groundMaxX = kQuayEdgeX + 0.7f;
    town.groundMinZ = kWallSouth - 8;
    town.groundMaxZ = kWallNorth + 8;
    for (const PlazaSpot& spot : kPlazaSpots) town.plazas.push_back(MakePlaza(spot, town.roads));
    AddSurfaces(town);
    AddKerbs(town);
    AddStreetLights(town);
    AddPavementsAndTrees(town);
    AddBuildings(town);
    AddHarbourEdge(town);
    AddWorksEdge(town);
    AddSuburbEdge(town);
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
