#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Shaders/Shader.h"

// Transfer flag under which the shader map is left out unless the project preloads shaders.
enum : uint32_t
{
    kTransferSkipShaderMap = 0x02000000
};

// Orders references by instance ID.
struct PPtrShaderLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};

// The project's shaders by name, both ways. Only objectToName is stored; nameToObject is rebuilt
// from it after every read.
struct NameToObjectMap
{
    using ObjectToName = std::map<PPtr<Shader>, std::string, PPtrShaderLess>;
    using NameToObject = std::multimap<std::string, PPtr<Shader>>;

    ObjectToName objectToName;
    NameToObject nameToObject;

    void Rebuild();

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The project-wide manager that finds shaders by name (game-manager slot 4), also by the names
// shaders had in older versions. Filled only by reading "mainData"; lookups never change it.
class ScriptMapper : public GlobalGameManager
{
public:
    enum
    {
        kClassID = 94
    };

    explicit ScriptMapper(MemLabelId label);
    ~ScriptMapper() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    // The shader registered under name, else under the current name of an old name; null when
    // neither resolves.
    Shader* FindShader(const std::string& name);
    // Among equal names the last that is not hidden and unsaved wins; null when none resolves.
    Shader* FindShaderByExactName(const std::string& name);

    // Adds a map entry as reading would (tools and tests).
    void AddShader(Shader* shader, const std::string& name);
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

    static const char* GetTypeString() { return "ScriptMapper"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    bool m_PreloadShaders;
    NameToObjectMap m_Shaders;
};

// The manager in game-manager slot 4; null before the project managers are loaded.
ScriptMapper* GetScriptMapper();

// The current name of a shader renamed since older versions, or null.
const char* OldShaderNameToCurrent(const std::string& name);

// The shader a shader text names (fallback, UsePass, dependency). Baked: searched among
// dependencies only, by the names their texts give. Otherwise through the name map, and the
// found shader is appended to dependencies once. The found shader is parsed first when its
// parse was deferred; the current shader name is kept. Null when not found, or when lookups
// nest deeper than a chain of shaders can sensibly go.
Shader* FindShaderForDependency(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool isBaked);
