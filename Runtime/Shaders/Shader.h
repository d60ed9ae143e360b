#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

struct ChannelAssigns;
struct ShaderGlobalState;

namespace Quorvel
{
class Pass;
class PropertySheet;
class RuntimeShader;
}

// A shader asset: the text of a shader and the runtime shader built from it. A shader whose
// text cannot be built, or whose passes cannot run on this device, shares the error shader's
// runtime shader instead of owning one. Created by the class factory (loading or code) and
// destroyed through the engine's destroy path. Main thread only, except AwakeOnLoadingThread.
class Shader : public TextAsset
{
public:
    enum
    {
        kClassID = 48
    };

    // mode: kCreateObjectFromNonMainThread defers the post-load step to AwakeAfterLoad.
    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    // Destroys the runtime shader unless it is the shared error one.
    void CleanupBeforeDestroy() override;
    // Builds the runtime shader from the loaded text.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Parsing needs the main thread: a shader loaded here is marked to be parsed later.
    void AwakeOnLoadingThread() override;
    // The name the text gives the shader.
    const char* GetName() const override { return m_ShaderName.c_str(); }
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS
    // Stores the text and rebuilds; false when the shader ended on the error shader.
    bool SetScriptText(const std::string& text) override;
    const std::string& GetScriptClassName() const override { return m_ShaderName; }

    // Builds the runtime shader from text; on failure the error shader's runtime shader is used
    // and "Unsupported: '<name>' - Setting to default shader." is printed.
    void Parse(const char* text, size_t length);
    // Recomputes the runtime shader's derived fields and the shadow-caster pass.
    void PostLoad();
    // Parses now when the loading thread deferred it.
    void EnsureParsed();
    bool NeedsParse() const { return m_NeedsParse; }

    // Never null after the error shader is loaded; the error shader's one when building failed.
    Quorvel::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    // False when the shader draws with the error shader.
    bool IsSupported() const;
    int GetActiveSubShaderIndex() const;
    int GetSubShaderCount() const;
    // Index of the first subshader whose tag has the value, or -1.
    int GetSubShaderWithTagValue(int tagId, int valueId) const;
    // The pass that renders shadows for the subshader, or null when it casts none; passIndex
    // receives its index within its own subshader.
    Quorvel::Pass* GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const;
    // The first SHADOWCASTER pass over all subshaders, or null.
    Quorvel::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    const ChannelAssigns* ApplyPass(int subShaderIndex, int passIndex, int32_t stateKey,
                                    const Quorvel::PropertySheet* localSheet, ShaderGlobalState& globalState);
    // A new sheet with the shader's default values; the caller owns its reference.
    Quorvel::PropertySheet* CreatePropertySheet() const;
    // The shader the text's "Dependency" names under name, or null.
    Shader* GetDependency(const std::string& name);
    bool IsBatchingDisabled(float lodFade) const;
    static int GetGlobalMaximumLOD();

    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    // The error shader: the built-in "Internal-ErrorShader.shader", loaded on first use; null
    // when the resource is missing. Materials without a shader use it.
    static Shader* GetDefault();
    // The error shader's runtime shader, shared by every shader that cannot run; null before
    // the error shader is loaded.
    static Quorvel::RuntimeShader* GetErrorRuntimeShader();
    // The built-in "Internal-Clear.shader", loaded once; null when missing.
    static Shader* GetClearShader();
    // Graphics shut-down: destroys the error runtime shader (the error shader object stays) and
    // frees the default texture environments.
    static void CleanupShaders();
    // Rebuilds every live shader from its text, then marks every material's state keys dirty.
    static void ReloadAllShaders();

    // Draw-time failures, handled at the next ProcessDeferredChecks: the shader's subshaders
    // are checked again, or it is switched to the error shader. Null queues instance ID 0.
    static void QueueRecheck(Shader* shader);
    static void QueueReplaceWithErrorShader(Shader* shader);
    // Empties both queues; called before cameras render and once per frame.
    static void ProcessDeferredChecks();
    // Frees the queues' memory (run-time shut-down).
    static void CleanupDeferredChecks();

    static const char* GetTypeString() { return "Shader"; }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    // m_Dependencies and m_ShaderIsBaked, after the text asset's fields.
    template<class TransferFunction>
    void TransferOwnFields(TransferFunction& transfer);
    // Frees the runtime shader (unless it is the error shader's) and forgets the shadow-caster pass.
    void DestroyRuntimeShader();
    void ParseScriptText();

    Quorvel::RuntimeShader* m_RuntimeShader;
    Quorvel::Pass* m_ShadowCasterPass;
    int32_t m_ShadowCasterPassIndex;
    std::string m_ShaderName;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked;
    bool m_NeedsParse;
};

// The error shader (Shader::GetDefault).
Shader* GetDefaultShader();
