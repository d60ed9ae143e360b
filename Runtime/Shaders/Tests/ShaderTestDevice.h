/*
 * Provides a graphics device for tests that draws nothing and remembers what it was asked to do.
 * State setters append a short name to one shared call list and keep the latest argument, so a
 * test can check both the order and the final state. Programs are fakes whose outcome depends on
 * their source text, and state objects are shared between equal descriptors, so tests can compare
 * them by pointer. A small scope object makes such a device current and removes it again.
 */
#pragma once

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"

// A GPU program that binds nothing; the device decides whether it reports itself supported.
class FakeGpuProgram : public GpuProgram
{
public:
    explicit FakeGpuProgram(bool supported, int kind = kGpuProgramKindGLSL)
    {
        // The base class stores the negative, so the flag is inverted here.
        m_NotSupported = !supported;
        m_ProgramKind = kind;
    }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// Records what the shader runtime asks of the device. Program texts listed in failingSources
// create nothing, those in unsupportedSources create a program that reports itself
// unsupported; state objects are cached per descriptor as a real device does.
class ShaderTestDevice : public TestGfxDevice
{
public:
    explicit ShaderTestDevice(int renderer = kGfxRendererOpenGLES3x) : TestGfxDevice(renderer) {}

    GpuProgram* CreateGpuProgram(const std::string& text, CreateGpuProgramOutput& output) override
    {
        // Text and name are recorded before the failure check, so attempts that create nothing are
        // listed too.
        createdSources.push_back(text);
        createdShaderNames.push_back(output.shaderName);
        if (failingSources.count(text))
            return nullptr;
        // Any source containing "reflect" also reports one vector parameter and a normal channel
        // binding through output. Tests can use it to see whether data found at creation reaches
        // the runtime.
        if (text.find("reflect") != std::string::npos)
        {
            GpuProgramParameters& params = output.CreateParams();
            params.AddVectorParam(3, 0, 4, "_ReflectedColor", -1, nullptr);
            output.CreateChannelAssigns().Bind(kShaderChannelNormal, kVertexCompNormal);
        }
        return new FakeGpuProgram(unsupportedSources.count(text) == 0);
    }
    void DestroyGpuProgram(GpuProgram* program) override
    {
        // Null is accepted and not counted, so the counter matches the programs really deleted.
        if (program)
            ++destroyedGpuPrograms;
        delete program;
    }
    void SetGpuProgramName(GpuProgram*, const char* name) override { programNames.push_back(name); }
    void DestroySubProgram(void (*destroy)(void*), void* subProgram) override
    {
        ++destroyedSubPrograms;
        // The callback runs at once, so the sub-program is gone when this returns.
        destroy(subProgram);
    }

    void SetShaders(GpuProgram* const programs[], GpuProgramParameters* const params[], const uint8_t* const values[],
                    const size_t valueSizes[]) override
    {
        calls.push_back("shaders");
        for (int slot = 0; slot < kGpuProgramSlotCount; ++slot)
        {
            boundPrograms[slot] = programs[slot];
            // The bytes are copied, so a test can read them after the caller's buffer has changed
            // or gone. A null value pointer leaves an empty vector, and its size entry is not
            // read.
            boundValues[slot].assign(values[slot], values[slot] + (values[slot] ? valueSizes[slot] : 0));
        }
    }
    bool IsShaderActive(int slot) const override { return boundPrograms[slot] != nullptr; }
    void SetTexture(int stage, int unit, int, TextureID texture, int dimension, float) override
    {
        // Texture binds go to their own list and not into calls, so their order relative to the
        // state setters is not recorded.
        textureBinds.push_back({stage, unit, texture, dimension});
    }
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override
    {
        calls.push_back("blend");
        blend = state;
        alphaTestRef = alphaRef;
    }
    void SetDepthState(const DeviceDepthState* state) override
    {
        calls.push_back("depth");
        depth = state;
    }
    void SetRasterState(const DeviceRasterState* state) override
    {
        calls.push_back("raster");
        raster = state;
    }
    void SetStencilState(const DeviceStencilState* state, int reference) override
    {
        calls.push_back("stencil");
        stencil = state;
        stencilRef = reference;
    }
    void SetStencilRefBits(int bits) override
    {
        calls.push_back("stencilRefBits");
        // This setter also forwards to the base implementation, while the state setters above only
        // record.
        GfxThreadableDevice::SetStencilRefBits(bits);
    }
    void EnableFog(const GfxFogParams& params) override
    {
        calls.push_back("fog");
        fog = params;
    }
    // Only the call is logged; fog keeps the parameters of the last EnableFog.
    void DisableFog() override { calls.push_back("noFog"); }
    void SetLighting(bool on, bool, int) override { calls.push_back(on ? "lightingOn" : "lightingOff"); }
    void SetMaterial(const float*, const float* diffuse, const float*, const float*, float shininess) override
    {
        calls.push_back("material");
        // Of the material colours only diffuse is kept, copied out of the caller's array.
        materialDiffuse = Vector4f(diffuse[0], diffuse[1], diffuse[2], diffuse[3]);
        materialShininess = shininess;
    }
    void SetColor(const float c[4]) override
    {
        calls.push_back("color");
        color = Vector4f(c[0], c[1], c[2], c[3]);
    }

    const DeviceBlendState* CreateBlendState(const GfxBlendState& d) override { return Cached(blendStates, d); }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& d) override { return Cached(depthStates, d); }
    const DeviceStencilState* CreateStencilState(const GfxStencilState& d) override { return Cached(stencilStates, d); }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& d) override { return Cached(rasterStates, d); }

    // Matched against the whole program text, unlike the "reflect" search, which accepts a part of
    // it.
    std::set<std::string> failingSources;
    std::set<std::string> unsupportedSources;
    std::vector<std::string> createdSources;
    std::vector<std::string> createdShaderNames;
    std::vector<std::string> programNames;
    std::vector<std::string> calls;
    struct TextureBind
    {
        int stage, unit;
        TextureID texture;
        int dimension;
    };
    std::vector<TextureBind> textureBinds;
    // Starts out null, so IsShaderActive is false for each slot until SetShaders has run.
    GpuProgram* boundPrograms[kGpuProgramSlotCount] = {};
    std::vector<uint8_t> boundValues[kGpuProgramSlotCount];
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
    float alphaTestRef = -1.0f;
    int stencilRef = -1;
    GfxFogParams fog;
    Vector4f materialDiffuse;
    float materialShininess = -1.0f;
    Vector4f color;
    int destroyedGpuPrograms = 0;
    int destroyedSubPrograms = 0;

    template<class State>
    struct StateObjects
    {
        // Callers keep raw pointers to these objects. Holding them through unique_ptr keeps their
        // addresses fixed when the vector grows.
        std::vector<std::unique_ptr<State>> objects;
        // Counts requests, including those answered with an existing object; objects.size() gives
        // the number of distinct descriptors.
        int createCalls = 0;
    };
    StateObjects<DeviceBlendState> blendStates;
    StateObjects<DeviceDepthState> depthStates;
    StateObjects<DeviceStencilState> stencilStates;
    StateObjects<DeviceRasterState> rasterStates;

private:
    template<class State, class Desc>
    static const State* Cached(StateObjects<State>& cache, const Desc& desc)
    {
        ++cache.createCalls;
        for (const std::unique_ptr<State>& object : cache.objects)
        {
            // Equality is bytewise over the whole descriptor, so two descriptors share an object
            // only if every byte matches.
            if (memcmp(&object->sourceState, &desc, sizeof(Desc)) == 0)
                return object.get();
        }
        cache.objects.push_back(std::make_unique<State>());
        cache.objects.back()->sourceState = desc;
        return cache.objects.back().get();
    }
};

// Installs a ShaderTestDevice as the current device while in scope.
class ScopedShaderTestDevice
{
public:
    explicit ScopedShaderTestDevice(int renderer = kGfxRendererOpenGLES3x) : device(renderer) { SetGfxDevice(&device); }
    // Runs before the device member is destroyed, so the current device never dangles. It sets
    // null and does not bring back an earlier device, so these scopes are not meant to be nested.
    ~ScopedShaderTestDevice() { SetGfxDevice(nullptr); }

    ShaderTestDevice device;
};
