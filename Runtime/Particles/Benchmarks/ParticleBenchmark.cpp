// Particle systems updated per frame through the particle module's schedule and sync steps,
// against a plain loop doing the same per-particle work (age, kill by swap, gravity, integrate)
// over arrays of the same size, in the same run:
// - one looping system keeping about 10,000 particles alive: the goal is at most 1.5x the plain loop;
// - 16 systems of about 1,000 particles on the job workers against the plain loop over 16,000
//   particles: the goal is the workers at least 3x faster with 8 workers.
// And drawing on the GLES device (Mesa llvmpipe, headless EGL): 10,000 billboard particles drawn by
// their renderer each frame (job sync, render buffers, quads into the dynamic buffer, its draws)
// against 10,000 quads of the same vertex layout written straight into one dynamic-buffer chunk
// and drawn: the goal is at most 1.3x.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Benchmarks/BatchingScene.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Tests/ParticleTestEngine.h"

namespace
{
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kLifetime = 1.0f;

void SetConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMinMaxCurveScalar;
    curve.scalar = value;
    curve.BuildCurves();
}

// Looping systems emitting count particles per second of one-second lives, with gravity, run
// until their populations are steady.
class SystemScene
{
public:
    SystemScene(int systemCount, int particlesPerSystem)
    {
        TimeManager& time = *GetTimeManager();
        time.SetCaptureFramerate(60);
        time.SetTimeScale(1.0f);
        for (int i = 0; i < systemCount; ++i)
        {
            GameObject* gameObject = CreateGameObjectWithTransform("Particles");
            std::string error;
            auto& system = *static_cast<ParticleSystem*>(AddComponent(*gameObject, kParticleSystemClassID, nullptr, &error));
            system.GetState().needRestart = true;
            system.GetSettings().randomSeed = uint32_t(i + 1);
            system.initialModule.gravityModifier = 1.0f;
            system.initialModule.maxNumParticles = 2 * particlesPerSystem;
            SetConstant(system.initialModule.startLifetime, kLifetime);
            SetConstant(system.initialModule.startSpeed, 2.0f);
            SetConstant(system.emissionModule.rate, float(particlesPerSystem) / kLifetime);
            system.Play();
            m_Objects.push_back(gameObject);
        }
        for (int frame = 0; frame < 90; ++frame)
            RunFrame();
    }

    ~SystemScene()
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectImmediately(gameObject, false);
    }

    static void RunFrame()
    {
        GetTimeManager()->Update();
        ParticlesScheduleJobs();
        ParticlesCompleteJobs();
    }

    size_t ParticleCount() const
    {
        size_t count = 0;
        for (GameObject* gameObject : m_Objects)
            count += static_cast<ParticleSystem*>(gameObject->QueryComponentExactType(kParticleSystemClassID))->GetParticleCount();
        return count;
    }

private:
    std::vector<GameObject*> m_Objects;
};

// The same work over plain arrays: dead particles are replaced by as many new ones at the end.
class PlainParticles
{
public:
    explicit PlainParticles(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Add(kLifetime * float(i) / float(count));
    }

    void Frame(float dt)
    {
        size_t killed = 0;
        for (size_t i = 0; i < m_Lifetime.size();)
        {
            m_Lifetime[i] -= dt;
            if (m_Lifetime[i] < 0.0f)
            {
                m_Position[i] = m_Position.back();
                m_Velocity[i] = m_Velocity.back();
                m_Lifetime[i] = m_Lifetime.back();
                m_Position.pop_back();
                m_Velocity.pop_back();
                m_Lifetime.pop_back();
                ++killed;
                continue;
            }
            ++i;
        }
        const Vector3f gravity = Vector3f(0.0f, -9.81f, 0.0f) * dt;
        for (size_t i = 0; i < m_Lifetime.size(); ++i)
        {
            m_Velocity[i] += gravity;
            m_Position[i] += m_Velocity[i] * dt;
        }
        for (size_t i = 0; i < killed; ++i)
            Add(kLifetime);
    }

    size_t Count() const { return m_Lifetime.size(); }

private:
    void Add(float lifetime)
    {
        m_Position.push_back(Vector3f(0.0f, 0.0f, 0.0f));
        m_Velocity.push_back(Vector3f(0.0f, 0.0f, 2.0f));
        m_Lifetime.push_back(lifetime);
    }

    std::vector<Vector3f> m_Position;
    std::vector<Vector3f> m_Velocity;
    std::vector<float> m_Lifetime;
};

void RunSystems(benchmark::State& state, int systemCount, int particlesPerSystem)
{
    SystemScene scene(systemCount, particlesPerSystem);
    for (auto _ : state)
        SystemScene::RunFrame();
    state.counters["particles"] = double(scene.ParticleCount());
    state.counters["workers"] = double(GetJobQueueThreadCount());
}

void RunPlain(benchmark::State& state, size_t count)
{
    PlainParticles particles(count);
    for (auto _ : state)
    {
        particles.Frame(kFrame);
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = double(particles.Count());
}

// 10,000 still white particles of one system scattered over the view, each 0.04 view units wide.
class DrawnParticles
{
public:
    static constexpr size_t kCount = 10000;
    static constexpr float kSize = 0.04f;

    DrawnParticles()
    {
        m_Object = CreateGameObjectWithTransform("Particles");
        std::string error;
        system = static_cast<ParticleSystem*>(AddComponent(*m_Object, kParticleSystemClassID, nullptr, &error));
        renderer = ParticleSystemRenderer::FindOnGameObject(*system);
        ParticleSystemParticles& particles = system->GetParticles();
        particles.array_resize(kCount);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (size_t i = 0; i < kCount; ++i)
        {
            particles.position[i] = Vector3f(next() * 2.0f - 1.0f, next() * 2.0f - 1.0f, 0.0f);
            particles.velocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            particles.rotation[i] = 0.0f;
            particles.size[i] = kSize;
            particles.color[i] = ColorRGBA32(255, 255, 255, 255);
            particles.randomSeed[i] = uint32_t(i);
            particles.lifetime[i] = 5.0f;
            particles.startLifetime[i] = 5.0f;
        }
    }
    ~DrawnParticles() { DestroyObjectImmediately(m_Object, false); }

    ParticleSystem* system;
    ParticleSystemRenderer* renderer;

private:
    GameObject* m_Object;
};

// The same quads written straight into one chunk: corners around each centre, colour, corner uvs.
void WriteQuadsDirectly(const ParticleSystemParticles& particles, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const size_t count = particles.array_size();
    void* memory = nullptr;
    if (vbo == nullptr || !vbo->GetChunk(sizeof(ParticleQuadVertex), uint32_t(4 * count), 0, kPrimitiveQuads, &memory, nullptr))
        return;
    auto* out = static_cast<ParticleQuadVertex*>(memory);
    const float h = 0.5f * DrawnParticles::kSize;
    const Vector3f offsets[4] = {Vector3f(-h, h, 0.0f), Vector3f(h, h, 0.0f), Vector3f(h, -h, 0.0f), Vector3f(-h, -h, 0.0f)};
    const Vector2f uvs[4] = {Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, 0.0f), Vector2f(0.0f, 0.0f)};
    for (size_t i = 0; i < count; ++i, out += 4)
    {
        for (int k = 0; k < 4; ++k)
        {
            out[k].position = particles.position[i] + offsets[k];
            out[k].normal = Vector3f(0.0f, 0.0f, 1.0f);
            out[k].color = particles.color[i];
            out[k].uv = uvs[k];
            out[k].nextTileAndBlend = Vector4f(uvs[k].x, uvs[k].y, 0.0f, 0.0f);
        }
    }
    vbo->ReleaseChunk(uint32_t(4 * count), 0);
    vbo->DrawChunk(channels, GetParticleQuadDeclaration(channels));
}

template<class Draw>
void RunDrawFrames(benchmark::State& state, Draw draw)
{
    batching_scene::BatchingScene scene;
    if (!scene.Create())
    {
        state.SkipWithError("no GLES device");
        return;
    }
    SetGfxDevice(scene.device);
    {
        DrawnParticles particles;
        batching_scene::RunSceneFrames(
            state, scene,
            [&] {
                scene.BeginSceneFrame();
                draw(particles, scene.channels);
                scene.device->EndFrame();
            },
            false);
    }
    state.counters["particles"] = double(DrawnParticles::kCount);
    SetGfxDevice(nullptr);
    scene.Destroy();
}

void Draw10000BillboardsThroughTheirRenderer(benchmark::State& state)
{
    RunDrawFrames(state, [](DrawnParticles& particles, const ChannelAssigns& channels) { particles.renderer->Render(0, channels); });
}

void Write10000QuadsStraightIntoAChunk(benchmark::State& state)
{
    RunDrawFrames(state, [](DrawnParticles& particles, const ChannelAssigns& channels) {
        WriteQuadsDirectly(particles.system->GetParticles(), channels);
    });
}

void OneSystemOf10000ThroughTheModule(benchmark::State& state)
{
    RunSystems(state, 1, 10000);
}

void PlainLoopOver10000(benchmark::State& state)
{
    RunPlain(state, 10000);
}

void SixteenSystemsOf1000OnTheWorkers(benchmark::State& state)
{
    RunSystems(state, 16, 1000);
}

void PlainLoopOver16000(benchmark::State& state)
{
    RunPlain(state, 16000);
}
} // namespace

BENCHMARK(OneSystemOf10000ThroughTheModule)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PlainLoopOver10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SixteenSystemsOf1000OnTheWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PlainLoopOver16000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Draw10000BillboardsThroughTheirRenderer)->Unit(benchmark::kMicrosecond);
BENCHMARK(Write10000QuadsStraightIntoAChunk)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    StartParticleEngine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopParticleEngine();
    return 0;
}
