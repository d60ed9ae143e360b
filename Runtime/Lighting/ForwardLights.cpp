/*
 * Sorts an object's candidate lights into a main light, additive pixel lights, vertex lights and a
 * remainder folded into spherical harmonics, then passes them to the shaders.
 * BuildForwardLightsBlock stores the result in a shared byte buffer: the block, its pixel light
 * pointers, then its vertex light pointers. SetupForwardBaseLights reads that block for the base
 * pass, SetupForwardAddLight sets up one additive light, and SetupVertexLights loads lights into
 * the device's own slots. The stored pointers refer to the caller's ActiveLights, which must stay
 * in place while the blocks are used.
 */
#include "Runtime/Lighting/ForwardLights.h"

#include <algorithm>
#include <new>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/DeviceViewport.h"
#include "Runtime/Cameras/RenderLoops/ForwardLightsBlock.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/CoreServices/Math/SphericalHarmonicsL2.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingBuiltins.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
enum
{
    // Four, because the shader takes the positions and attenuations as one vector component per
    // light.
    kMaxForwardVertexLights = 4,
    kMaxVertexOnlyLights = 8,
    // Importance added for render mode 1: neighbours this far apart are not faded between.
    kImportantBoost = 1000
};

ColorRGBA Scaled(const ColorRGBA& color, float scale)
{
    return ColorRGBA(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
}

// The light's direction towards the scene: its -z axis in world space.
Vector3f TowardsLight(const ActiveLight& light)
{
    return -light.light->GetWorldForward();
}

// Where a fading light sits between its neighbours' importances: 0 at the next one, 1 at the
// previous one; -1 when they differ by an important light's boost or more.
float FadeBetween(const LightImportance* candidates, int position)
{
    // Reads both neighbours, so position must be neither the first nor the last candidate; the
    // callers check this.
    const float a = candidates[position - 1].importance;
    const float b = candidates[position].importance;
    const float c = candidates[position + 1].importance;
    if (a - c >= float(kImportantBoost))
        return -1.0f;
    // Importances 10, 6 and 2 give 4 / 8.001, about 0.5. The 0.001 avoids a division by zero when
    // all three are equal, which gives 0.
    return std::clamp((b - c) / (a - c + 0.001f), 0.0f, 1.0f);
}

// The reference holds only until blocks grows again, so it must be looked up after the last
// append.
ForwardLightsBlock& BlockAt(dynamic_array<uint8_t>& blocks, uint32_t offset)
{
    return *reinterpret_cast<ForwardLightsBlock*>(blocks.data() + offset);
}

// Adds the pointers at the very end of the buffer. They belong to the latest block, so nothing
// else may be appended before that block is complete.
void AppendLightPointers(dynamic_array<uint8_t>& blocks, const ActiveLight* const* lights, int count)
{
    const size_t at = blocks.size();
    blocks.resize(at + sizeof(const ActiveLight*) * size_t(count));
    for (int i = 0; i < count; ++i)
        new (blocks.data() + at + sizeof(const ActiveLight*) * size_t(i)) const ActiveLight*(lights[i]);
}

void StoreHarmonics(ForwardLightsBlock& block, const SphericalHarmonicsL2& sh)
{
    std::copy(sh.sh, sh.sh + kSHCoefficientCount, block.sh);
}
} // namespace

// Adds the light as if it were directional, seen from the centre of the object's bounds. The
// harmonics therefore hold no change of direction or distance across the object.
void AddLightToSH(const VisibleNode& node, const ActiveLight& light, float weight, SphericalHarmonicsL2& sh)
{
    const Light& source = *light.light;
    const ColorRGBA& color = source.GetFinalColor();
    if (light.type == kActiveLightDirectional)
    {
        sh.AddDirectionalLight(TowardsLight(light), Scaled(color, weight));
        return;
    }
    const Vector3f& centre = node.worldAABB.m_Center;
    const Vector3f toLight = light.position - centre;
    const float length = Magnitude(toLight);
    // A light at the centre has no direction; the zero vector avoids dividing by a length near
    // zero.
    const Vector3f direction = length < 1e-5f ? Vector3f(0.0f, 0.0f, 0.0f) : toLight / length;
    const float extentSqr = SqrMagnitude(node.worldAABB.m_Extent);
    // The distance is never taken as less than the size of the bounds, so a light inside a large
    // object does not become extremely bright. With a squared extent of 9 and a squared distance
    // of 1, the attenuation is the one for 9.
    float attenuation = source.GetAttenuation(std::max(length * length, extentSqr));
    const float rangeSqr = light.range * light.range;
    // Bounds larger than the light's reach are lit by it only in part.
    if (extentSqr > rangeSqr)
        attenuation *= rangeSqr / extentSqr;
    sh.AddDirectionalLight(direction, Scaled(color, attenuation * weight));
}

// Returns an offset instead of a pointer, because later blocks can move the buffer. Candidates are
// taken in their given order, which decides who gets the limited pixel and vertex places.
uint32_t BuildForwardLightsBlock(dynamic_array<uint8_t>& blocks, const LightImportance* candidates, int count,
                                 const ActiveLights& lights, const VisibleNode& node, const ForwardLightsParams& params)
{
    const uint32_t offset = AppendForwardLightsBlock(blocks);
    // The spare element gives room for the fading pixel light, which is pushed in front of a full
    // list before the list is cut.
    const ActiveLight* vertexLights[kMaxVertexOnlyLights + 1];
    int vertexCount = 0;
    SphericalHarmonicsL2 sh;
    sh.SetZero();

    if ((params.flags & kForwardLightsVertexOnly) != 0)
    {
        // The smallest of the three limits wins: 12 candidates on a device with 8 lights give 8.
        // There is no main light, fading or harmonics in this mode.
        const int n = std::min({count, GetGraphicsCaps().maxLights, int(kMaxVertexOnlyLights)});
        for (int i = 0; i < n; ++i)
            vertexLights[vertexCount++] = &lights.lights[size_t(candidates[i].lightIndex)];
        AppendLightPointers(blocks, vertexLights, vertexCount);
        ForwardLightsBlock& block = BlockAt(blocks, offset);
        block.vertexLightCount = vertexCount;
        block.additiveFade = block.vertexFade = 1.0f;
        StoreHarmonics(block, sh);
        return offset;
    }

    const bool lightmapped = (params.flags & kForwardLightsLightmapped) != 0;
    BaseRenderer& renderer = *node.renderer;
    const bool hasProbes = GetLightmapTables().hasLightProbes;
    const bool probe = RendererUsesLightProbes(renderer, hasProbes, hasProbes);
    const uint32_t layerBit = 1u << (uint32_t(renderer.GetLayer()) & 31u);
    const ActiveLight* first = lights.lights.empty() ? nullptr : &lights.lights[0];

    const ActiveLight* mainLight = nullptr;
    // The first light of the list becomes the main light only if it reaches the object's layer and
    // has no cookie. For an object with probes, a light both realtime and baked also needs the
    // mixed flag.
    if (lights.hasMainLight && first != nullptr && (first->cullingMask & layerBit) != 0 && !first->hasCookie &&
        ((params.flags & kForwardLightsMixedMainLight) != 0 || !probe ||
         first->lightmapping != kLightmappingRealtimeAndBaked))
        mainLight = first;
    // Ambient goes in only for objects without probes; the others have their probe's lighting
    // added near the end.
    if (!probe && params.ambientSH != nullptr)
        std::copy(params.ambientSH, params.ambientSH + kSHCoefficientCount, sh.sh);

    int pixelCount = 0;
    int lastPixel = -1;
    for (int i = 0; i < count; ++i)
    {
        const ActiveLight& light = lights.lights[size_t(candidates[i].lightIndex)];
        // On a lightmapped object, a purely realtime light is not taken by the two main-light
        // cases below and goes on to compete for a pixel place.
        const bool realtimeOnly = lightmapped && light.lightmapping == kLightmappingRealtime;
        if (&light == first && mainLight != nullptr && !realtimeOnly)
            continue;
        // With no main light yet, the first suitable directional candidate takes the role and uses
        // no pixel place.
        if (mainLight == nullptr && light.type == kActiveLightDirectional && light.renderMode != kLightRenderNotImportant &&
            !light.hasCookie && !realtimeOnly)
        {
            mainLight = &light;
            continue;
        }
        // Important lights ignore the limit but still count towards it. With a limit of 2, two
        // important lights leave no place for an automatic one, while a third important light is
        // still added.
        const bool wantsPixel = light.renderMode == kLightRenderImportant ||
                                (light.renderMode != kLightRenderNotImportant && pixelCount < params.pixelLightLimit);
        if (wantsPixel && (params.flags & kForwardLightsNoAdditive) == 0)
        {
            const ActiveLight* pixelLight = &light;
            AppendLightPointers(blocks, &pixelLight, 1);
            ++pixelCount;
            // Remembered only when an automatic light takes the last place, since that is the
            // light that could lose it as importances change. An important light that fills the
            // limit starts no fade.
            if (light.renderMode != kLightRenderImportant && pixelCount == params.pixelLightLimit)
                lastPixel = i;
            continue;
        }
        // Lightmapped objects drop the lights that got no pixel place, so they have no vertex
        // lights and no light added to the harmonics here.
        if (lightmapped)
            continue;
        // Directional lights, and those that come after four vertex lights, end up in the
        // harmonics.
        if (light.type == kActiveLightDirectional || vertexCount == kMaxForwardVertexLights)
            AddLightToSH(node, light, 1.0f, sh);
        else
            vertexLights[vertexCount++] = &light;
    }

    // The last pixel light fades out between its neighbours and, for objects lit in real time,
    // back in as a vertex or harmonics light, so lights do not pop as objects move.
    const int vertexCountLit = vertexCount;
    // The count above is taken before the fading light is inserted, and capped records whether
    // that insertion pushed a light out. The vertex fade below needs both.
    bool capped = false;
    float pixelFade = 1.0f;
    // FadeBetween needs a neighbour on either side, so the first and last candidates are not
    // faded.
    if (lastPixel > 0 && lastPixel < count - 1)
    {
        const float fade = FadeBetween(candidates, lastPixel);
        if (fade >= 0.0f)
        {
            pixelFade = fade;
            const ActiveLight& light = lights.lights[size_t(candidates[lastPixel].lightIndex)];
            if (!lightmapped && light.type == kActiveLightDirectional)
                AddLightToSH(node, light, 1.0f - fade, sh);
            else if (!lightmapped)
            {
                // Moves the list up by one and puts the fading light first, where
                // SetupForwardBaseLights applies the rest of its fade. A fifth light falls off the
                // end.
                std::copy_backward(vertexLights, vertexLights + vertexCount, vertexLights + vertexCount + 1);
                vertexLights[0] = &light;
                if (++vertexCount > kMaxForwardVertexLights)
                {
                    vertexCount = kMaxForwardVertexLights;
                    capped = true;
                }
            }
        }
    }
    float vertexFade = 1.0f;
    if (vertexCount > 0)
    {
        // Counts pixel and vertex lights as one row from candidate 0. Two pixel and three vertex
        // lights give 4; two and four with one pushed out give 2 + 4 - 1 - 1 = 4 as well.
        const int last = pixelCount + vertexCountLit - 1 - (capped ? 1 : 0);
        if (last > 0 && last < count - 1)
        {
            const float fade = FadeBetween(candidates, last);
            if (fade >= 0.0f)
                vertexFade = fade;
        }
    }

    if (probe)
    {
        SphericalHarmonicsL2 probeLighting;
        if (GetRendererLightProbe(*node.renderer, node.worldAABB.m_Center, probeLighting))
            sh += probeLighting;
    }

    // The vertex lights must follow the pixel lights, which were appended in the loop, because
    // readers find them by skipping additiveLightCount pointers.
    AppendLightPointers(blocks, vertexLights, vertexCount);
    ForwardLightsBlock& block = BlockAt(blocks, offset);
    block.mainLight = mainLight;
    block.additiveLightCount = pixelCount;
    block.vertexLightCount = vertexCount;
    block.additiveFade = pixelFade;
    block.vertexFade = vertexFade;
    StoreHarmonics(block, sh);
    return offset;
}

void SetupForwardBaseLights(const ForwardLightsBlock& block)
{
    static const char* const kColorNames[kMaxForwardVertexLights] = {"zolva_LightColor0", "zolva_LightColor1",
                                                                     "zolva_LightColor2", "zolva_LightColor3"};
    ShaderKeywordSet& keywords = GetShaderGlobalState().keywords;
    const int n = std::min(block.vertexLightCount, int(kMaxForwardVertexLights));
    if (n > 0)
    {
        const ActiveLight* const* vertexLights = block.GetLights() + block.additiveLightCount;
        float x[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float y[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float z[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float attenuation[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // Runs over all four slots, so unused ones get a black colour and nothing remains from the
        // object before.
        for (int i = 0; i < kMaxForwardVertexLights; ++i)
        {
            ColorRGBA color(0.0f, 0.0f, 0.0f, 0.0f);
            if (i < n)
            {
                const ActiveLight& light = *vertexLights[i];
                float fade = 1.0f;
                // Light 0 takes the part that the last pixel light gave up: an additiveFade of 0.7
                // makes it 0.3. This comes before the test for the last light, so a single light
                // uses this fade when both apply.
                if (i == 0 && block.additiveFade != 1.0f)
                    fade = 1.0f - block.additiveFade;
                else if (i == n - 1)
                    fade = block.vertexFade;
                x[i] = light.position.x;
                y[i] = light.position.y;
                z[i] = light.position.z;
                // A range of 10 gives 0.25 and a range of 5 gives 1.
                attenuation[i] = 25.0f / (light.range * light.range);
                color = Scaled(light.light->GetFinalColor(), fade);
            }
            SetBuiltinVector(kColorNames[i], Vector4f(color.r, color.g, color.b, color.a));
        }
        SetBuiltinVector("zolva_4LightPosX0", Vector4f(x[0], x[1], x[2], x[3]));
        SetBuiltinVector("zolva_4LightPosY0", Vector4f(y[0], y[1], y[2], y[3]));
        SetBuiltinVector("zolva_4LightPosZ0", Vector4f(z[0], z[1], z[2], z[3]));
        SetBuiltinVector("zolva_4LightAtten0", Vector4f(attenuation[0], attenuation[1], attenuation[2], attenuation[3]));
        keywords.Enable(kKeywordVertexLightOn);
    }
    else
        keywords.Disable(kKeywordVertexLightOn);

    // Without a main light only the colour is set, to black; the light position and the light's
    // type keyword stay as they were.
    if (block.mainLight == nullptr)
    {
        SetBuiltinVector("_LightColor0", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    const ActiveLight& main = *block.mainLight;
    const Vector3f direction = TowardsLight(main);
    SetBuiltinVector("_WorldSpaceLightPos0", Vector4f(direction.x, direction.y, direction.z, 0.0f));
    const Light& light = *main.light;
    light.ComputeLightMatrix(light.GetWorldToLocalMatrix());
    light.SetLightKeyword(keywords);
    light.SetLightColorAndTexture(1.0f);
}

// The fourth component tells the shader what it gets: 1 for a position, 0 for the direction of a
// directional light.
void SetupForwardAddLight(const ActiveLight& active, float fade)
{
    Vector4f position(active.position.x, active.position.y, active.position.z, 1.0f);
    if (active.type == kActiveLightDirectional)
    {
        const Vector3f direction = TowardsLight(active);
        position = Vector4f(direction.x, direction.y, direction.z, 0.0f);
    }
    SetBuiltinVector("_WorldSpaceLightPos0", position);
    const Light& light = *active.light;
    light.ComputeLightMatrix(light.GetWorldToLocalMatrix());
    light.SetLightKeyword(GetShaderGlobalState().keywords);
    light.SetLightColorAndTexture(fade);
}

void SetupVertexLights(int count, const ActiveLight* const* lights)
{
    const int n = std::max(0, std::min(count, GetGraphicsCaps().maxLights));
    for (int i = 0; i < n; ++i)
        lights[i]->light->SetupVertexLight(i, lights[i]->fade);
    // Runs for an empty list too, with n = 0.
    GetGfxDevice().DisableLights(n);
}

// The rect is given in fractions of the viewport. In an 800 x 600 viewport at (100, 50), the rect
// (0.25, 0.5, 0.5, 0.25) becomes 400 x 150 pixels at (300, 350), or at (200, 300) with keepOrigin.
void SetLightScissorRect(const Rectf& rect, const RectInt& viewport, bool keepOrigin, GfxDevice& device)
{
    Rectf pixels(rect.x * float(viewport.width), rect.y * float(viewport.height), rect.width * float(viewport.width),
                 rect.height * float(viewport.height));
    if (!keepOrigin)
    {
        pixels.x += float(viewport.x);
        pixels.y += float(viewport.y);
    }
    RectInt scissor = RoundRectToPixels(pixels);
    // Flipped after the viewport's origin is added and the rect is rounded, so the flip works on
    // final whole pixels.
    FlipRectYIfNeeded(device, scissor);
    SetLightScissorEnabled(true, scissor, device);
}

// The rect is ignored when disabling. When enabling, it must already be in device pixels, as
// nothing is rounded or flipped here.
void SetLightScissorEnabled(bool enabled, const RectInt& rect, GfxDevice& device)
{
    if (!enabled)
    {
        device.DisableScissor();
        return;
    }
    const int pixels[4] = {rect.x, rect.y, rect.width, rect.height};
    device.SetScissorRect(pixels);
}
