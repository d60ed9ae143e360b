// 1,000 network views observing Transforms, each state packed in the delta-compressed mode as
// the manager's send does (header, view ID, then the pose against the last state sent): once with
// nothing changed since, once with everything changed; against copying the 40 bytes of each
// Transform's pose into one buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/NetKit/NetKit.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/Networking/Legacy/Tests/LegacyNetworkEngine.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"

namespace
{
const int kViewCount = 1000;

struct Views
{
    // The four lists run in parallel: index i is the same view in each of them.
    std::vector<NetworkView*> views;
    std::vector<Transform*> transforms;
    // The last state sent, as recorded with the transforms where they are, and as recorded with
    // every value elsewhere.
    std::vector<std::vector<uint8_t>> same;
    std::vector<std::vector<uint8_t>> other;
};

// Everything is built on the first call and kept for the rest of the run, so the benchmarks share
// the same objects and find the transforms where the set-up left them.
Views& TheViews()
{
    static Views made = [] {
        Views result;
        for (int i = 0; i < kViewCount; ++i)
        {
            GameObject* object = CreateGameObject("Viewed", "Transform", "NetworkView", nullptr);
            auto* view = static_cast<NetworkView*>(object->QueryComponentExactType(kNetworkViewClassID));
            view->SetObserved(object->GetTransform());
            // View IDs run from 1 to 1000, so no two views share one.
            view->SetViewID(NetworkViewID{0, uint32_t(i + 1), NetworkViewID::kScene});
            result.views.push_back(view);
            result.transforms.push_back(object->GetTransform());
        }
        // Only the recorded states are kept from the set-up; what is written to this stream is not
        // used.
        NetKit::BitStream stream;
        for (int i = 0; i < kViewCount; ++i)
        {
            Transform& transform = *result.transforms[size_t(i)];
            transform.SetPosition(Vector3f(float(i), 5.0f, -3.0f));
            transform.SetRotation(Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
            transform.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
            std::vector<uint8_t> other, same;
            // There is no earlier state to compare with, so null is passed, and the state as it
            // stands is recorded for later rounds.
            result.views[size_t(i)]->PackState(stream, nullptr, &other, NetworkView::kIdStateUpdate, NetKit::Peer::GetTime());
            // Every component changes between the two recordings: view 0 goes from (0, 5, -3) to
            // (1, 6, -2), and no rotation or scale component keeps its value. The transforms then
            // stay at the second pose, so the state recorded next matches them and the one
            // recorded before differs throughout. Swapping the two recordings would swap what the
            // benchmarks measure.
            transform.SetPosition(Vector3f(float(i) + 1.0f, 6.0f, -2.0f));
            transform.SetRotation(Quaternionf(0.6f, 0.0f, 0.8f, 0.0f));
            transform.SetLocalScale(Vector3f(1.0f, 3.0f, 1.0f));
            result.views[size_t(i)]->PackState(stream, nullptr, &same, NetworkView::kIdStateUpdate, NetKit::Peer::GetTime());
            result.same.push_back(same);
            result.other.push_back(other);
        }
        return result;
    }();
    return made;
}

void Pack(benchmark::State& state, const std::vector<std::vector<uint8_t>>& previous)
{
    Views& views = TheViews();
    NetKit::BitStream stream;
    // Shared by all views and only cleared between them, which keeps its memory, so the loop does
    // not time a new allocation per view.
    std::vector<uint8_t> recorded;
    for (auto _ : state)
    {
        // One send round: its states carry the round's time.
        const uint64_t timeStamp = NetKit::Peer::GetTime();
        for (int i = 0; i < kViewCount; ++i)
        {
            recorded.clear();
            benchmark::DoNotOptimize(
                views.views[size_t(i)]->PackState(stream, &previous[size_t(i)], &recorded, NetworkView::kIdStateUpdate, timeStamp));
        }
    }
    // One iteration packs 1000 views, so the item rate is in views per second, as it is for the
    // copy.
    state.SetItemsProcessed(int64_t(state.iterations()) * kViewCount);
}

void CopyPoses(benchmark::State& state)
{
    Views& views = TheViews();
    // 40 bytes a pose: position 12, rotation 16 and scale 12, at offsets 0, 12 and 28.
    std::vector<uint8_t> buffer(size_t(kViewCount) * 40);
    for (auto _ : state)
    {
        uint8_t* out = buffer.data();
        for (Transform* transform : views.transforms)
        {
            std::memcpy(out, &transform->GetLocalPosition(), 12);
            std::memcpy(out + 12, &transform->GetLocalRotation(), 16);
            std::memcpy(out + 28, &transform->GetLocalScale(), 12);
            out += 40;
        }
        benchmark::DoNotOptimize(buffer.data());
        // Nothing reads the buffer, so the compiler must be told that its memory may be observed,
        // or it could drop the copies.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kViewCount);
}

void PackNothingChanged(benchmark::State& state) { Pack(state, TheViews().same); }
void PackEverythingChanged(benchmark::State& state) { Pack(state, TheViews().other); }
} // namespace

BENCHMARK(CopyPoses)->Unit(benchmark::kMicrosecond);
BENCHMARK(PackNothingChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(PackEverythingChanged)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The engine has to be up before game objects can be made, and making them here keeps the
    // set-up out of the first benchmark's time.
    StartLegacyNetworkEngine(nullptr);
    TheViews();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
