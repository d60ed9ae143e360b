// Particle systems updated per frame through the particle module's schedule and sync steps,
// against a plain loop doing the same per-particle work (age, kill by swap, gravity, integrate)
// over arrays of the same size, in the same run:
// - one looping system keeping about 10,000 particles alive: the goal is at most 1.5x the plain loop;
// - 16 systems of about 1,000 particles on the job workers against the plain loop over 16,000
//   particles: the goal is the workers at least 3x faster with 8 workers.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

int main(int argc, char** argv)
{
    StartParticleEngine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopParticleEngine();
    return 0;
}
