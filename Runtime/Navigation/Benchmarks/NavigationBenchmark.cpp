// Path searches over a 64 x 64 grid of unit quads in 16 x 16-quad tiles with a seeded pattern of
// removed quads, for 256 seeded start and end pairs:
// - the sliced search run to completion (begin, step, finish, copy) against a plain A* over the
//   same polygon graph (a binary heap, a per-polygon cost array, adjacency built once from the
//   mesh's links, centroid distances as cost and heuristic); goal within 3x per query;
// - the whole agent-style query (two nearest polygons, the search, the straight path) against the
//   same plain A*; goal within 4x.
// Each row counts the polygons it expanded, so the two sides' work can be compared.
// Crowd rows: agents with avoidance type 4 at the same density on open grids of unit quads,
// re-targeted on arrival, Update at 1/60 s:
// - 1,000 agents on 64 x 64 quads with the job workers against on the calling thread; goal at
//   least 3x faster with 8 or more workers (the row prints the worker count);
// - per agent at 1,000 agents on 64 x 64 against 100 agents on 20 x 20, both on the calling
//   thread; goal within 1.5x.
// Carving rows: 16 tiles of 16 x 16 quads, each cut by one box that moves every cycle:
// - the whole cycle (prepare, schedule, apply) with 8 job workers against on the calling thread;
//   goal at least 3x faster with 8 or more workers (a row with 7 shows one thread per CPU of an
//   8-CPU set);
// - applying the 16 carved tiles (the main thread's share) against adding the 16 baked tiles to an
//   empty mesh; goal within 3x.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"
#include "Runtime/Navigation/Carving/NavMeshCarving.h"
#include "Runtime/Navigation/Components/NavMeshObstacle.h"
#include "Runtime/Navigation/Crowd/CrowdManager.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/NavTileWriter.h"

namespace
{
constexpr int kTilesPerSide = 4;
constexpr int kQuadsPerTile = 16;
constexpr int kQuadsPerSide = kTilesPerSide * kQuadsPerTile;
constexpr float kTileSize = 16.0f;
constexpr int kPairCount = 256;
constexpr int kMaxPath = 1024;

void* Allocate(size_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}

void* Reallocate(void* block, size_t size)
{
    return std::realloc(block, size == 0 ? 1 : size);
}

struct Pair
{
    NavMeshPolyRef start, end;
    float startPos[3], endPos[3];
};

// The plain search's graph: polygons densely numbered, their centroids and neighbours.
struct PlainGraph
{
    std::vector<NavMeshPolyRef> refs;
    std::unordered_map<NavMeshPolyRef, int> index;
    std::vector<std::array<float, 3>> centroids;
    std::vector<std::vector<int>> neighbours;
};

struct World
{
    NavMesh* mesh = nullptr;
    NavMeshQuery* query = nullptr;
    std::vector<std::vector<unsigned char>> blobs;
    std::vector<Pair> pairs;
    PlainGraph graph;
};

World* s_World = nullptr;

void BuildWorld(World& world)
{
    world.mesh = NavMesh::Create();
    world.mesh->setup(NavMeshParams{kTileSize, 2.0f, 0.5f, 0.4f, 0.1f});
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<bool> removedWorld(size_t(kQuadsPerSide * kQuadsPerSide));
    for (size_t i = 0; i < removedWorld.size(); ++i)
        removedWorld[i] = unit(random) < 0.2f;
    world.blobs.reserve(kTilesPerSide * kTilesPerSide);
    for (int ty = 0; ty < kTilesPerSide; ++ty)
    {
        for (int tx = 0; tx < kTilesPerSide; ++tx)
        {
            std::vector<bool> removed(size_t(kQuadsPerTile * kQuadsPerTile));
            for (int j = 0; j < kQuadsPerTile; ++j)
                for (int i = 0; i < kQuadsPerTile; ++i)
                    removed[size_t(j * kQuadsPerTile + i)] = removedWorld[size_t((ty * kQuadsPerTile + j) * kQuadsPerSide + tx * kQuadsPerTile + i)];
            world.blobs.push_back(WriteNavTile(NavGridTileSource(tx, ty, kTileSize, kQuadsPerTile, 0.0f, removed)));
            std::vector<unsigned char>& blob = world.blobs.back();
            world.mesh->insertTile(blob.data(), int(blob.size()), 0, 1, nullptr);
        }
    }
    world.query = NavMeshQuery::Create(world.mesh, 4096);

    PlainGraph& graph = world.graph;
    for (int t = 0; t < world.mesh->tileCapacity(); ++t)
    {
        const MeshTile* tile = world.mesh->tileAtIndex(t);
        if (tile->header == nullptr)
            continue;
        const NavMeshPolyRef base = world.mesh->tileRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p)
        {
            const NavMeshPoly& poly = tile->polys[p];
            std::array<float, 3> centroid = {0, 0, 0};
            for (int v = 0; v < poly.vertCount; ++v)
                for (int k = 0; k < 3; ++k)
                    centroid[size_t(k)] += tile->verts[poly.verts[v] * 3 + k] / float(poly.vertCount);
            graph.index[base | NavMeshPolyRef(p)] = int(graph.refs.size());
            graph.refs.push_back(base | NavMeshPolyRef(p));
            graph.centroids.push_back(centroid);
        }
    }
    graph.neighbours.resize(graph.refs.size());
    for (size_t i = 0; i < graph.refs.size(); ++i)
    {
        for (const NavMeshLink* link = world.mesh->firstLinkOf(graph.refs[i]); link != nullptr; link = world.mesh->linkAt(link->next))
            graph.neighbours[i].push_back(graph.index.at(link->ref));
    }

    std::uniform_int_distribution<size_t> pick(0, graph.refs.size() - 1);
    for (int i = 0; i < kPairCount; ++i)
    {
        Pair pair;
        const size_t a = pick(random), b = pick(random);
        pair.start = graph.refs[a];
        pair.end = graph.refs[b];
        for (int k = 0; k < 3; ++k)
        {
            pair.startPos[k] = graph.centroids[a][size_t(k)] + (k == 1 ? 0.0f : unit(random) * 0.8f - 0.4f);
            pair.endPos[k] = graph.centroids[b][size_t(k)] + (k == 1 ? 0.0f : unit(random) * 0.8f - 0.4f);
        }
        world.pairs.push_back(pair);
    }
}

float Distance(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The reference: A* over polygon centroids; answers the polygons it expanded and fills the path.
int PlainAStar(const PlainGraph& graph, int start, int end, std::vector<float>& cost, std::vector<int>& parent, std::vector<int>& path)
{
    std::fill(cost.begin(), cost.end(), 3.4e38f);
    std::fill(parent.begin(), parent.end(), -1);
    typedef std::pair<float, int> Entry;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[size_t(start)] = 0.0f;
    open.push({Distance(graph.centroids[size_t(start)], graph.centroids[size_t(end)]), start});
    int expanded = 0;
    int best = start;
    float bestHeuristic = 3.4e38f;
    while (!open.empty())
    {
        const Entry top = open.top();
        open.pop();
        const int node = top.second;
        const float heuristic = Distance(graph.centroids[size_t(node)], graph.centroids[size_t(end)]);
        if (top.first > cost[size_t(node)] + heuristic)
            continue;
        ++expanded;
        if (heuristic < bestHeuristic)
        {
            bestHeuristic = heuristic;
            best = node;
        }
        if (node == end)
            break;
        for (int next : graph.neighbours[size_t(node)])
        {
            const float through = cost[size_t(node)] + Distance(graph.centroids[size_t(node)], graph.centroids[size_t(next)]);
            if (through >= cost[size_t(next)])
                continue;
            cost[size_t(next)] = through;
            parent[size_t(next)] = node;
            open.push({through + Distance(graph.centroids[size_t(next)], graph.centroids[size_t(end)]), next});
        }
    }
    path.clear();
    for (int node = best; node != -1; node = parent[size_t(node)])
        path.push_back(node);
    return expanded;
}

int SlicedSearch(NavMeshQuery& query, const Pair& pair, const QueryFilter& filter, NavMeshPolyRef* path, int& pathCount)
{
    query.beginPathSearch(pair.start, pair.end, pair.startPos, pair.endPos, filter);
    int expanded = 0;
    query.stepPathSearch(1 << 30, &expanded);
    int nodes = 0;
    query.finishPathSearch(&nodes);
    query.copyPathResult(path, &pathCount, kMaxPath);
    return expanded;
}

void BM_NavSlicedSearch(benchmark::State& state)
{
    World& world = *s_World;
    QueryFilter filter;
    std::vector<NavMeshPolyRef> path(kMaxPath);
    int64_t expanded = 0;
    for (auto _ : state)
    {
        for (const Pair& pair : world.pairs)
        {
            int count = 0;
            expanded += SlicedSearch(*world.query, pair, filter, path.data(), count);
            benchmark::DoNotOptimize(count);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPairCount);
    state.counters["expanded_per_query"] = double(expanded) / double(state.iterations() * kPairCount);
}

void BM_NavPlainAStar(benchmark::State& state)
{
    World& world = *s_World;
    const PlainGraph& graph = world.graph;
    std::vector<float> cost(graph.refs.size());
    std::vector<int> parent(graph.refs.size());
    std::vector<int> path;
    int64_t expanded = 0;
    for (auto _ : state)
    {
        for (const Pair& pair : world.pairs)
        {
            expanded += PlainAStar(graph, graph.index.at(pair.start), graph.index.at(pair.end), cost, parent, path);
            benchmark::DoNotOptimize(path.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kPairCount);
    state.counters["expanded_per_query"] = double(expanded) / double(state.iterations() * kPairCount);
}

void BM_NavAgentQuery(benchmark::State& state)
{
    World& world = *s_World;
    QueryFilter filter;
    const float extents[3] = {1.0f, 2.0f, 1.0f};
    std::vector<NavMeshPolyRef> path(kMaxPath);
    std::vector<float> points(64 * 3);
    int64_t expanded = 0;
    for (auto _ : state)
    {
        for (const Pair& pair : world.pairs)
        {
            Pair placed = pair;
            world.query->findNearestPoly(pair.startPos, extents, filter, &placed.start, placed.startPos);
            world.query->findNearestPoly(pair.endPos, extents, filter, &placed.end, placed.endPos);
            int count = 0;
            expanded += SlicedSearch(*world.query, placed, filter, path.data(), count);
            int pointCount = 0;
            world.query->straightenPath(placed.startPos, placed.endPos, path.data(), count, points.data(), nullptr, nullptr, &pointCount, 64);
            benchmark::DoNotOptimize(pointCount);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPairCount);
    state.counters["expanded_per_query"] = double(expanded) / double(state.iterations() * kPairCount);
}
// An open grid of quadsPerSide x quadsPerSide unit quads in square tiles, and a crowd on it.
struct CrowdWorld
{
    NavMesh* mesh = nullptr;
    std::vector<std::vector<unsigned char>> blobs;
    std::unique_ptr<CrowdManager> crowd;
    std::vector<int> handles;
    std::mt19937 random{99};
    float side = 0.0f;

    CrowdWorld(int quadsPerSide, int quadsPerTile, int agents)
        : side(float(quadsPerSide))
    {
        mesh = NavMesh::Create();
        mesh->setup(NavMeshParams{float(quadsPerTile), 2.0f, 0.5f, 0.4f, 0.1f});
        const int tiles = quadsPerSide / quadsPerTile;
        blobs.reserve(size_t(tiles * tiles));
        for (int ty = 0; ty < tiles; ++ty)
        {
            for (int tx = 0; tx < tiles; ++tx)
            {
                blobs.push_back(WriteNavTile(NavGridTileSource(tx, ty, float(quadsPerTile), quadsPerTile, 0.0f)));
                mesh->insertTile(blobs.back().data(), int(blobs.back().size()), 0, 1, nullptr);
            }
        }
        crowd = std::make_unique<CrowdManager>();
        crowd->Init(4);
        SetManagerAvoidancePatterns(*crowd);
        crowd->SetNavMesh(mesh, nullptr, 4096, 5.0f);
        const uint8_t flags = CrowdAgentParams::kObstacleAvoidance | CrowdAgentParams::kAutoTraverseLinks | CrowdAgentParams::kAutoBraking |
                              CrowdAgentParams::kAutoRepath;
        const CrowdAgentParams params{0.5f, 2.0f, 8.0f, 3.5f, 0.0f, 0xFFFFFFFFu, 50, flags, 4};
        for (int i = 0; i < agents; ++i)
        {
            float pos[3];
            RandomPoint(pos);
            int handle = -1;
            if (crowd->AddAgent(pos, params, handle))
            {
                handles.push_back(handle);
                Retarget(handle);
            }
        }
    }
    ~CrowdWorld()
    {
        crowd.reset();
        NavMesh::Destroy(mesh);
    }

    void RandomPoint(float* pos)
    {
        std::uniform_real_distribution<float> coordinate(0.5f, side - 0.5f);
        pos[0] = coordinate(random);
        pos[1] = 0.0f;
        pos[2] = coordinate(random);
    }
    void Retarget(int handle)
    {
        float target[3];
        RandomPoint(target);
        crowd->RequestMoveTarget(handle, target);
    }
    void Frame()
    {
        crowd->Update(1.0f / 60.0f);
        for (int handle : handles)
        {
            const CrowdAgent* agent = crowd->GetAgent(handle);
            if (agent->requestState == CrowdAgent::kRequestNone && agent->remainingDistance >= 0.0f && agent->remainingDistance < 0.5f)
                Retarget(handle);
        }
    }
};

// args: quads per side, quads per tile, agents, 1 on the job workers.
void BM_CrowdUpdate(benchmark::State& state)
{
    if (state.range(3) != 0)
        CreateJobQueue();
    else
        DestroyJobQueue();
    CrowdWorld world(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    for (int i = 0; i < 30; ++i)
        world.Frame();
    for (auto _ : state)
        world.Frame();
    const double agents = double(world.handles.size());
    state.SetItemsProcessed(int64_t(double(state.iterations()) * agents));
    state.counters["agents"] = agents;
    state.counters["workers"] = double(GetJobQueueThreadCount());
    state.counters["rows"] = double(world.crowd->lastRowCount());
    state.counters["per_agent"] = benchmark::Counter(double(state.iterations()) * agents, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DestroyJobQueue();
}
// The engine with a navigation manager, 16 baked tiles in one surface and one carving box over the
// middle of each tile. Made by the first carving row; it replaces the navigation memory hooks
// while it lives, so the carving rows run last.
struct CarvingWorld
{
    static constexpr int kTiles = 4;
    static constexpr float kCarveTileSize = 16.0f;

    NavMeshData* data = nullptr;
    std::vector<GameObject*> boxes;
    std::vector<std::vector<unsigned char>> baked;
    float offset = 0.0f;

    CarvingWorld()
    {
        StartTestEngine([] {
            InstallSceneTestClasses();
            Behaviour::InstallClassCallbacks();
            NavMeshObstacle::InstallClassCallbacks();
            NavMeshData::InstallClassCallbacks();
        });
        CreateNavMeshManager();
        data = static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        data->SetNavMeshParams(NavMeshParams{kCarveTileSize, 2.0f, 0.5f, 0.4f, 0.1f});
        for (int y = 0; y < kTiles; ++y)
        {
            for (int x = 0; x < kTiles; ++x)
            {
                baked.push_back(WriteNavTile(NavGridTileSource(x, y, kCarveTileSize, 16, 0.0f)));
                NavMeshTileData tile;
                tile.m_MeshData.assign(baked.back().data(), baked.back().data() + baked.back().size());
                data->GetNavMeshTiles().push_back(tile);
            }
        }
        GetNavMeshManager()->LoadData(*data);
        for (int y = 0; y < kTiles; ++y)
        {
            for (int x = 0; x < kTiles; ++x)
            {
                GameObject* box = CreateGameObject("Box", "Transform", nullptr);
                box->GetTransform()->SetPosition(Vector3f((float(x) + 0.5f) * kCarveTileSize, 0.0f, (float(y) + 0.5f) * kCarveTileSize));
                auto* obstacle = static_cast<NavMeshObstacle*>(AddComponent(*box, kNavMeshObstacleClassID, nullptr, nullptr));
                obstacle->SetCarve(true);
                obstacle->SetCarveOnlyStationary(false);
                boxes.push_back(box);
            }
        }
    }
    ~CarvingWorld()
    {
        for (GameObject* box : boxes)
            DestroyObjectImmediately(box, false);
        DestroySingleObject(data);
        DestroyNavMeshManager();
        StopTestEngine();
    }

    // Every box moves by half a unit, so every tile is carved again; the batch is prepared and
    // scheduled.
    void Prepare()
    {
        offset = offset == 0.0f ? 0.5f : 0.0f;
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            const int x = int(i) % kTiles, y = int(i) / kTiles;
            boxes[i]->GetTransform()->SetPosition(Vector3f((float(x) + 0.5f) * kCarveTileSize + offset, 0.0f, (float(y) + 0.5f) * kCarveTileSize));
        }
        NavMeshManager& manager = *GetNavMeshManager();
        manager.UpdateObstacles();
        manager.GetCarving()->PrepareCarving();
        manager.GetCarving()->ScheduleCarving();
    }
};

CarvingWorld* s_Carving = nullptr;

CarvingWorld& Carving()
{
    if (s_Carving == nullptr)
        s_Carving = new CarvingWorld();
    return *s_Carving;
}

// arg: the number of job workers; 0 runs the jobs on the calling thread.
void BM_CarveTiles(benchmark::State& state)
{
    DestroyJobQueue();
    if (state.range(0) != 0)
        CreateJobQueue(unsigned(state.range(0)));
    CarvingWorld& world = Carving();
    for (auto _ : state)
    {
        world.Prepare();
        GetNavMeshManager()->GetCarving()->ApplyCarveResults();
    }
    state.SetItemsProcessed(state.iterations() * CarvingWorld::kTiles * CarvingWorld::kTiles);
    state.counters["workers"] = double(GetJobQueueThreadCount());
    DestroyJobQueue();
}

void BM_ApplyCarvedTiles(benchmark::State& state)
{
    DestroyJobQueue();
    CarvingWorld& world = Carving();
    for (auto _ : state)
    {
        state.PauseTiming();
        world.Prepare();
        state.ResumeTiming();
        GetNavMeshManager()->GetCarving()->ApplyCarveResults();
    }
    state.SetItemsProcessed(state.iterations() * CarvingWorld::kTiles * CarvingWorld::kTiles);
}

void BM_AddBakedTiles(benchmark::State& state)
{
    CarvingWorld& world = Carving();
    for (auto _ : state)
    {
        state.PauseTiming();
        NavMesh* mesh = NavMesh::Create();
        mesh->setup(NavMeshParams{CarvingWorld::kCarveTileSize, 2.0f, 0.5f, 0.4f, 0.1f});
        state.ResumeTiming();
        for (std::vector<unsigned char>& blob : world.baked)
            mesh->insertTile(blob.data(), int(blob.size()), 0, 1, nullptr);
        state.PauseTiming();
        NavMesh::Destroy(mesh);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * CarvingWorld::kTiles * CarvingWorld::kTiles);
}
} // namespace

BENCHMARK(BM_CrowdUpdate)
    ->ArgNames({"quads", "tile", "agents", "jobs"})
    ->Args({64, 16, 1000, 1})
    ->Args({64, 16, 1000, 0})
    ->Args({20, 10, 100, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavSlicedSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavPlainAStar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavAgentQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarveTiles)->ArgName("workers")->Arg(8)->Arg(7)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyCarvedTiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddBakedTiles)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The player's allocators, not the fallback heap the process starts on.
    InitializeRuntime();
    SetNavMemoryHooks(NavMemoryHooks{&Allocate, &std::free, &Allocate, &std::free, &Reallocate});
    World world;
    BuildWorld(world);
    s_World = &world;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The carving world took the navigation hooks; the search world's memory goes back through
    // the benchmark's own.
    delete s_Carving;
    s_Carving = nullptr;
    SetNavMemoryHooks(NavMemoryHooks{&Allocate, &std::free, &Allocate, &std::free, &Reallocate});
    s_World = nullptr;
    NavMeshQuery::Destroy(world.query);
    NavMesh::Destroy(world.mesh);
    ResetNavMemoryHooks();
    CleanupRuntime();
    return 0;
}
