// Reading a stored type tree of the recursive form whose names are all distinct: every name is
// interned into the tree's strings, so the time per node must not grow with the tree.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialization/TypeTree.h"

namespace
{
const int kFormat = 9;
const int kChildrenPerGroup = 4096;

void PutName(std::vector<uint8_t>& out, const std::string& name)
{
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}

void PutInt(std::vector<uint8_t>& out, int32_t value)
{
    uint8_t bytes[4];
    memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

// One node of the recursive form: type name, name, byte size, index, is array, version, meta
// flags, child count.
void PutNode(std::vector<uint8_t>& out, const std::string& type, const std::string& name, int32_t childCount)
{
    PutName(out, type);
    PutName(out, name);
    for (int32_t value : {4, 0, 0, 1, 0, childCount})
        PutInt(out, value);
}

// A root with groups of up to kChildrenPerGroup leaves; nodeCount names, all distinct.
std::vector<uint8_t> MakeTree(int nodeCount)
{
    std::vector<uint8_t> out;
    int groups = (nodeCount + kChildrenPerGroup - 1) / kChildrenPerGroup;
    PutNode(out, "Root", "Base", groups);
    int made = 0;
    for (int group = 0; group < groups; ++group)
    {
        int leaves = std::min(kChildrenPerGroup, nodeCount - made);
        PutNode(out, "Group" + std::to_string(group), "group_" + std::to_string(group), leaves);
        for (int i = 0; i < leaves; ++i, ++made)
            PutNode(out, "Type" + std::to_string(made), "field_name_" + std::to_string(made), 0);
    }
    return out;
}

void BM_ReadRecursiveTreeOfDistinctNames(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MakeTree(int(state.range(0)));
    for (auto _ : state)
    {
        TypeTree tree;
        const uint8_t* cursor = bytes.data();
        if (!tree.Read(cursor, bytes.data() + bytes.size(), kFormat, false))
            state.SkipWithError("the tree did not read");
        benchmark::DoNotOptimize(tree.GetStrings().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadRecursiveTreeOfDistinctNames)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);
} // namespace

BENCHMARK_MAIN();
