#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/GIRuntimeManager.h"
#include "Runtime/Lighting/RealtimeGI/GIUpdateManager.h"
#include "Runtime/Lighting/RealtimeGI/Tests/GIDataFileWriter.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

inline Hash128 GIFixtureHash(uint64_t first, uint64_t second = 0)
{
    GIKey key;
    key.words[0] = first;
    key.words[1] = second;
    return key.ToHash();
}

inline GIKey GIFixtureKey(uint64_t first, uint64_t second = 0)
{
    return GIKey::FromHash(GIFixtureHash(first, second));
}

// An allocation hook that refuses every request; installed while in scope, then the previous one
// is put back (blocks the previous hook made must go back to it).
class RefusingGIKitAllocator final : public GIKit::IAllocator
{
public:
    RefusingGIKitAllocator() : m_Previous(GIKit::GetAllocator()) { GIKit::SetAllocator(this); }
    ~RefusingGIKitAllocator() { GIKit::SetAllocator(&m_Previous); }
    void* Allocate(size_t, size_t, const char*, int, const char*) override { return nullptr; }
    void Free(void*, const char*, int, const char*) override {}

private:
    GIKit::IAllocator& m_Previous;
};

// The GI module's runtime made afresh for the test (the kit's systems reach it as the module's
// runtime), lightmap settings in their slot with a scene mapping the test fills, a recording
// device, and a scratch folder for GI data files. Everything is put back afterwards.
class GIRuntimeFixture : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        CreateFileSystem();
        m_Previous = GetGameManagerAt(kGameManagerSlotLightmapSettings);
        settings = static_cast<LightmapSettings*>(Object::Produce(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotLightmapSettings, settings);
        DestroyGIRuntimeManager();
        CreateGIRuntimeManager();
        SetIEnlighten(GetGIRuntimeManager());
        runtime = GetGIRuntimeManager();
        std::string pattern = ScratchPath("gi-runtime-fixture-XXXXXX");
        folder = mkdtemp(pattern.data()) != nullptr ? pattern : "";
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override
    {
        // A fresh runtime, so that nothing of the test's scene outlives it.
        DestroyGIRuntimeManager();
        CreateGIRuntimeManager();
        SetIEnlighten(GetGIRuntimeManager());
        if (probes != nullptr)
        {
            settings->SetLightProbes(nullptr);
            DestroySingleObject(probes);
        }
        SetGameManagerAt(kGameManagerSlotLightmapSettings, m_Previous);
        DestroySingleObject(settings);
        DestroyFileSystem();
        std::filesystem::remove_all(folder);
        TextureTest::TearDown();
    }

    RealtimeGISceneMapping& Mapping() { return settings->GetRealtimeGISceneMapping(); }

    // An atlas of side × side texels with the atlas hash (atlasWord, 0); its first system is the
    // next system added.
    void AddAtlas(uint64_t atlasWord, int32_t side)
    {
        RealtimeGISystemAtlasInformation atlas;
        atlas.atlasSize = side;
        memcpy(atlas.atlasHash.bytes, GIFixtureHash(atlasWord).bytes, 16);
        atlas.firstSystemId = int32_t(Mapping().GetSystems().size());
        Mapping().GetSystemAtlases().push_back(atlas);
    }

    // A system of the scene mapping (data hash (word, 0)) in the atlas at its offset, with data
    // files of width × height texels and the GUID (guidWord, 1) in the folder.
    void AddSystem(uint64_t word, uint64_t guidWord, int32_t atlasIndex, int32_t x, int32_t y, int32_t width = 2, int32_t height = 2,
                   int32_t environmentResolution = 8, bool writeFiles = true)
    {
        RealtimeGISystemInformation system;
        system.atlasIndex = atlasIndex;
        system.atlasOffsetX = x;
        system.atlasOffsetY = y;
        memcpy(system.inputSystemHash.bytes, GIFixtureHash(word, 0x1250).bytes, 16);
        memcpy(system.radiositySystemHash.bytes, GIFixtureHash(word).bytes, 16);
        Mapping().GetSystems().push_back(system);
        if (writeFiles)
            WriteGIFixtureSystem(folder, GIFixtureHash(word), width, height, {1, 2, 3, 4}, 2, 1, GIKit::Guid{guidWord, 1},
                                 environmentResolution);
    }

    // Light probes in the lightmap settings: probeCount probes and the sets (data hash (word, 0),
    // first probe, size) given.
    LightProbes& MakeProbes(int probeCount, const std::vector<ProbeSetIndex>& sets)
    {
        probes = static_cast<LightProbes*>(Object::Produce(LightProbes::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        probes->GetData().m_Data.m_Positions.resize(size_t(probeCount));
        for (const ProbeSetIndex& set : sets)
            probes->GetData().m_Data.m_ProbeSets.push_back(set);
        probes->BuildProbeSetLookup();
        settings->SetLightProbes(probes);
        return *probes;
    }
    static ProbeSetIndex ProbeSet(uint64_t word, int32_t offset, int32_t size)
    {
        ProbeSetIndex set;
        memcpy(set.m_Hash.bytes, GIFixtureHash(word).bytes, 16);
        set.m_Offset = offset;
        set.m_Size = size;
        return set;
    }

    bool KitHasSystem(uint64_t guidWord) { return runtime->GetUpdateManager()->HasSystem(GIKit::Guid{guidWord, 1}); }

    size_t CountApplied(GIKit::CommandKind kind)
    {
        size_t count = 0;
        for (const GIKit::Command& command : runtime->GetUpdateManager()->GetAppliedCommands())
            count += command.kind == kind ? 1 : 0;
        return count;
    }

    LightmapSettings* settings = nullptr;
    LightProbes* probes = nullptr;
    GIRuntimeManager* runtime = nullptr;
    std::string folder;

private:
    Object* m_Previous = nullptr;
};
