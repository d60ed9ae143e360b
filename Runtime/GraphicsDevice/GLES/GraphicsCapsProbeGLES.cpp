/*
 * Fills the capability record of an OpenGL or OpenGL ES context from its level, driver strings,
 * extensions, limits and trial framebuffers. ProbeGraphicsCapsGLES runs the steps of one
 * CapsProbeGLES over a shared record, and later steps read what earlier ones stored there.
 * ProbeTextureFormatsGLES builds on that record, since it needs the GPU family and the context's
 * half-float type, and tests many render formats by attaching a small texture.
 * ClearCapsWithoutEntryPointsGLES can only lower flags whose GL functions did not resolve, so it
 * has to come after the steps that raise them.
 */
#include "Runtime/GraphicsDevice/GLES/GraphicsCapsProbeGLES.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
int GetInteger(const ApiGLES& api, GLenum name)
{
    // GL writes nothing when it rejects a query, so the preset 0 is what callers then get. Those
    // that need a usable minimum clamp the result themselves.
    GLint value = 0;
    api.gl.glGetIntegerv(name, &value);
    return value;
}

// Finds which multisampling path exists and which enum asks for its sample limit. Flags are only
// raised here, never lowered, so the record must have been initialised first.
void ProbeMultisampling(ApiGLES& api, GraphicsCaps& caps, int level)
{
    GraphicsCapsGLES& gles = caps.gles;
    api.QueryExtension("GL_ARB_multisample");
    const bool apple = api.QueryExtension("GL_APPLE_framebuffer_multisample");
    const bool nv = api.QueryExtension("GL_NV_framebuffer_multisample") && api.QueryExtension("GL_NV_framebuffer_blit");
    const bool img = api.QueryExtension("GL_IMG_multisampled_render_to_texture");
    const bool ext = api.QueryExtension("GL_EXT_multisampled_render_to_texture");

    // Each path found below overwrites this choice, so the last one present decides which limit is
    // read at the end.
    gles.maxSamplesQuery = GL_MAX_SAMPLES;
    if (api.QueryExtension("GL_ARB_texture_multisample"))
    {
        gles.hasMultisampleTextures = true;
        gles.maxSamplesQuery = GL_MAX_COLOR_TEXTURE_SAMPLES;
    }
    if (apple)
    {
        if (api.gl.glRenderbufferStorageMultisampleAPPLE != nullptr && api.gl.glResolveMultisampleFramebufferAPPLE != nullptr)
        {
            gles.hasMultisampleApple = true;
            gles.maxSamplesQuery = GL_MAX_SAMPLES;
        }
        else
        {
            // Both functions are needed, one to allocate and one to resolve. Clearing the pair
            // when one is missing means that a null test on either gives the same answer.
            api.gl.glRenderbufferStorageMultisampleAPPLE = nullptr;
            api.gl.glResolveMultisampleFramebufferAPPLE = nullptr;
        }
    }
    if (nv && api.gl.glRenderbufferStorageMultisample != nullptr)
    {
        gles.hasMultisampleBlitNV = true;
        gles.maxSamplesQuery = GL_MAX_SAMPLES;
    }
    if (img || ext)
    {
        if (api.gl.glRenderbufferStorageMultisampleEXT != nullptr && api.gl.glFramebufferTexture2DMultisampleEXT != nullptr)
        {
            gles.hasRenderToMultisampledTexture = true;
            // The IMG extension has its own enum for the limit and wins when both extensions are
            // listed.
            gles.maxSamplesQuery = img ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES;
        }
        else
        {
            api.gl.glRenderbufferStorageMultisampleEXT = nullptr;
            api.gl.glFramebufferTexture2DMultisampleEXT = nullptr;
        }
    }
    // With render-to-texture multisampling the driver resolves into the attached texture itself,
    // so no separate resolve pass is needed.
    caps.hasMultiSampleAutoResolve = gles.hasRenderToMultisampledTexture;

    // ES 2 has no multisampled framebuffers of its own and depends on one of the three extensions;
    // other levels have them in the core.
    if (IsGfxLevelES2(level))
        caps.hasMultiSample = gles.hasMultisampleApple || gles.hasRenderToMultisampledTexture || gles.hasMultisampleBlitNV;
    else
        caps.hasMultiSample = true;
    // The limit is queried only when some path exists, because a plain ES 2 context does not know
    // the enum. One sample stands for no multisampling.
    gles.maxSamples = caps.hasMultiSample ? GetInteger(api, gles.maxSamplesQuery) : 1;
}

// Lists the program kinds the context accepts, the native one first. The strings are literals, so
// the stored pointers stay valid, and the trailing blank is part of each. A core context with both
// compatibility extensions yields three entries, which exactly fills the array.
void ProbeProgramKinds(const ApiGLES& api, GraphicsCapsGLES& gles, int level)
{
    gles.programKindCount = 0;
    if (IsGfxLevelCore(level))
    {
        // Matched without the "GL_" prefix, as some drivers list them either way.
        const std::string extensions = api.GetExtensionString();
        gles.programKinds[gles.programKindCount++] = "glcore ";
        if (extensions.find("ARB_ES2_compatibility") != std::string::npos)
            gles.programKinds[gles.programKindCount++] = "gles ";
        if (extensions.find("ARB_ES3_compatibility") != std::string::npos)
            gles.programKinds[gles.programKindCount++] = "gles3 ";
    }
    else if (IsGfxLevelES2(level))
        gles.programKinds[gles.programKindCount++] = "gles ";
    else if (IsGfxLevelES3x(level))
        gles.programKinds[gles.programKindCount++] = "gles3 ";
}
}

// Maps a device level to a shader level. For example, level 2 gives 40, level 4 gives 50, level 9
// gives 40 and level 13 gives 50; a level outside the listed ranges, such as 6, falls through to
// 30.
int ShaderLevelForGLLevel(int level)
{
    if (level >= 12 && level <= 15)
        return 50;
    if (level >= 7 && level <= 11)
        return 40;
    if (level >= 3 && level <= 5)
        return 50;
    if (level == 2)
        return 40;
    return 30;
}

// Estimates video memory as a quarter of system memory, after rounding that up to a power of two.
// 3000 MB becomes 4096 and gives 1024; exactly 4096 gives 1024 as well. The division is in
// integers, so sizes of 2 MB or less give 0.
float VideoMemoryMBFromSystemMemory(int systemMemoryMB)
{
    // 64 bits keep the doubling from overflowing: the largest int input rounds up to 2^31, which
    // no longer fits an int.
    int64_t rounded = 1;
    while (rounded < systemMemoryMB)
        rounded <<= 1;
    return float(rounded / 4);
}

void ParseVersionStringGLES(const std::string& version, int& esMajorVersion, std::string& driverVersion,
                            std::string& deviceVersion)
{
    std::vector<std::string> words;
    std::istringstream stream(version);
    for (std::string word; stream >> word;)
        words.push_back(word);

    if (words.size() > 2 && words[0] == "OpenGL" && words[1] == "ES")
    {
        // atoi stops at the dot, so "3.2" yields 3.
        esMajorVersion = atoi(words[2].c_str());
        if (words.size() > 3)
            driverVersion = words[3];
    }
    // The prefix is added only when the first word is not already "OpenGL"; an empty version
    // string also takes this branch.
    deviceVersion = !words.empty() && words[0] == "OpenGL" ? version : "OpenGL " + version;
}

// Immutable texture storage is part of ES 3.0, while ES 2 and desktop contexts are asked for their
// own extension. A level of no known family gets false.
bool HasTextureStorageGLES(const ApiGLES& api)
{
    const int level = api.GetDeviceLevel();
    if (IsGfxLevelES3x(level))
        return true;
    if (IsGfxLevelES2(level))
        return api.QueryExtension("GL_EXT_texture_storage");
    if (IsGfxLevelCore(level))
        return api.QueryExtension("GL_ARB_texture_storage");
    return false;
}

// Tells whether a depth texture can carry stencil. On ES 2 this takes the packed format, and on
// Adreno the depth cube map extension too, so isAdreno must be settled before the call.
bool HasDepthStencilTexturesGLES(const ApiGLES& api, const GraphicsCaps& caps)
{
    if (!IsGfxLevelES2(api.GetDeviceLevel()))
        return true;
    if (!api.QueryExtension("GL_OES_packed_depth_stencil"))
        return false;
    return !caps.gles.isAdreno || api.QueryExtension("GL_OES_depth_texture_cube_map");
}

namespace
{
// One probe of a context: the level's families asked once, then the caps filled step by step.
// The steps run in this order, as later ones read what earlier ones found (the GPU family, the
// depth-stencil, 3D-texture and compute support).
struct CapsProbeGLES
{
    // Keeps references to the api and the record, so both must outlive the probe. The level
    // families are constant for its lifetime, which lets every step branch on them without asking
    // again.
    CapsProbeGLES(ApiGLES& api, GraphicsCaps& caps, int level)
        : api(api),
          caps(caps),
          gles(caps.gles),
          level(level),
          es2(IsGfxLevelES2(level)),
          es3x(IsGfxLevelES3x(level)),
          es31(IsGfxLevelES31OrLater(level)),
          es(IsGfxLevelES(level)),
          desktop(IsGfxLevelCore(level))
    {
    }

    bool ext(const char* name) const { return api.QueryExtension(name); }

    // The driver's strings and versions, the GPU family and the workarounds each family takes.
    void IdentifyDriver();
    // Vendor extensions the back end uses where they exist.
    void ProbeVendorExtensions();
    // Compute and the draw calls beyond the plain ones.
    void ProbeComputeAndDrawCaps();
    // The driver as the player log shows it: the first thing a report of a rendering fault needs.
    void LogDriver();
    // Texture formats, sampling and the limits of texture units and sizes.
    void ProbeTextureCaps();
    // Render targets: what can be rendered to, framebuffer blits and invalidation, draw buffers.
    void ProbeRenderTargetCaps();
    // Buffer mapping and copies, vertex arrays, query buffers and the compatibility extensions.
    void ProbeBufferCaps();
    // The shading language version, program kinds, uniform blocks and the stage limits.
    void ProbeShaderCaps();
    // Blending, polygon mode, timer and format queries.
    void ProbeBlendAndQueryCaps();

    ApiGLES& api;
    GraphicsCaps& caps;
    GraphicsCapsGLES& gles;
    const int level;
    const bool es2;
    const bool es3x;
    const bool es31;
    const bool es;
    const bool desktop;
};

void CapsProbeGLES::IdentifyDriver()
{
    // Points into the caller's record rather than copying it, so that record must live as long as
    // the back end reads this pointer. Fields not yet probed still show their initial values
    // through it.
    g_GraphicsCapsGLES = &gles;
    // The driver version packs major and minor into one decimal number: 32 splits into 3 and 2.
    gles.glMajorVersion = api.GetDriverVersion() / 10;
    gles.glMinorVersion = api.GetDriverVersion() % 10;

    caps.alwaysAvailableVertexChannels = 4;
    caps.glApiLevel = level;
    caps.shaderLevel = ShaderLevelForGLLevel(level);

    caps.vendorString = api.GetDriverString(kDriverVendor);
    caps.rendererString = api.GetDriverString(kDriverRenderer);
    caps.versionString = api.GetDriverString(kDriverVersion);
    // Both presets matter, as the parser leaves them alone when the string is not of the "OpenGL
    // ES" form.
    caps.driverVersionString = "n/a";
    gles.esMajorVersion = 0;
    ParseVersionStringGLES(caps.versionString, gles.esMajorVersion, caps.driverVersionString, caps.deviceVersionString);

    const std::string& renderer = caps.rendererString;
    auto rendererHas = [&renderer](const char* text) { return renderer.find(text) != std::string::npos; };
    // Keeps the real match in a local, because the isPowerVR field is overwritten further down.
    const bool powerVR = rendererHas("PowerVR");
    gles.isPowerVR = powerVR;
    caps.isPowerVRRenderer = powerVR;
    gles.isMali = rendererHas("Mali");
    gles.isAdreno = rendererHas("Adreno");
    gles.isTegra = rendererHas("Tegra");
    gles.isIntel = rendererHas("Intel");
    gles.isAMD = rendererHas("AMD") || rendererHas("ATI");
    gles.isVivante = rendererHas("Vivante");
    // Mesa's llvmpipe fills two triangles that make a screen-aligned rectangle as one rectangle,
    // far cheaper than two triangles, but only when its vertex stage hands them over as a pair
    // in a run of whole pairs: it cuts a longer list into runs of 1,023 indices, which leaves
    // every other pair split. Long lists are drawn in runs of 1,020 indices (170 pairs) there.
    gles.triangleListRunIndices = rendererHas("llvmpipe") ? 1020 : 0;
    caps.isMobileGPU = powerVR || gles.isAdreno || gles.isMali || gles.isVivante;
    // Uses the local match and has to stay above the override: computed from the field afterwards,
    // it would be true for every ES 2 driver. The major version here comes from the version
    // string, not from the device level.
    gles.isES2PowerVROrMali = gles.esMajorVersion == 2 && (gles.isMali || powerVR);
    // Every GPU the back end runs on is treated as a PowerVR-class mobile GPU.
    gles.isPowerVR = true;
    caps.isMobileGPU = true;
    caps.isPowerVRRenderer = true;
    caps.hasHiddenSurfaceRemoval = true;
    gles.useInvalidateBeforeClear = gles.isAdreno;
    // Reads the overridden isPowerVR, so it holds on every GPU; the same goes for
    // dropWeakAlphaTest below.
    gles.clearOnLoad = gles.isPowerVR || gles.isMali;
    gles.canRenderToMipLevels = true;
    caps.videoMemoryMB = VideoMemoryMBFromSystemMemory(GetSystemMemorySizeMB());
    gles.dropWeakAlphaTest = gles.isPowerVR || gles.isAdreno;
    gles.hasKHRDebug = false;
    gles.hasDebugOutputEnabled = false;
    gles.hasDebugOutputExplicit = false;
}

void CapsProbeGLES::ProbeVendorExtensions()
{
    gles.hasDebugLabel = ext("GL_EXT_debug_label");
    gles.hasAlphaTestQCOM = ext("GL_QCOM_alpha_test");
    gles.hasDepthNonlinearNV = ext("GL_NV_depth_nonlinear");
    gles.hasCoverageSampleNV = ext("GL_NV_coverage_sample");
}

void CapsProbeGLES::ProbeComputeAndDrawCaps()
{
    // ES 3.1 includes compute. A desktop context must list the image and storage buffer extensions
    // as well, since a compute shader without them could not write its results to either.
    if (es31)
        caps.hasCompute = true;
    else if (desktop)
        caps.hasCompute = ext("GL_ARB_compute_shader") && ext("GL_ARB_shader_image_load_store") &&
                          ext("GL_ARB_shader_storage_buffer_object");
    else
        caps.hasCompute = false;
    // The two limits are queried only with compute, because older contexts reject the enums.
    // Otherwise the fields keep their initial values.
    if (caps.hasCompute)
    {
        gles.maxShaderStorageBufferBindings = std::min<int>(GetInteger(api, GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), ApiGLES::kShaderStorageSlots);
        // Never more than the layer caches: binding beyond its table would write past it.
        gles.maxAtomicCounterBufferBindings = std::min<int>(GetInteger(api, GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), ApiGLES::kAtomicCounterSlots);
    }

    gles.hasDrawIndirect = es31 || (desktop && ext("GL_ARB_draw_indirect"));
    gles.hasDrawBaseVertex = desktop || (es && (ext("GL_EXT_draw_elements_base_vertex") || ext("GL_OES_draw_elements_base_vertex")));
    // The conditional binds last: desktop contexts are asked for the ARB extension, and the EXT
    // one counts only on an ES level.
    gles.hasMultiDrawIndirect = desktop ? ext("GL_ARB_multi_draw_indirect") : es && ext("GL_EXT_multi_draw_indirect");
    caps.hasInstancing = desktop || es3x || (es2 && (ext("GL_NV_draw_instanced") || ext("GL_EXT_draw_instanced")));
}

void CapsProbeGLES::LogDriver()
{
    // Driver strings go in as arguments, never as the format, so a percent sign inside one is
    // printed and not interpreted.
    ConsolePrintf("Renderer: %s\n", caps.rendererString.c_str());
    ConsolePrintf("Vendor:   %s\n", caps.vendorString.c_str());
    ConsolePrintf("Version:  %s\n", caps.versionString.c_str());
    ConsolePrintf("GLES:     %d\n", gles.esMajorVersion);
    const std::string extensions = api.GetExtensionString();
    if (extensions.empty())
        ConsolePrintf("glGetString(GL_EXTENSIONS) - failure\n");
    else
        ConsolePrintf("%s\n", extensions.c_str());
}

void CapsProbeGLES::ProbeTextureCaps()
{
    // ES 2 extensions and the later core use different enum values for half floats, so uploads
    // must take the type from here instead of naming a constant.
    gles.halfFloatType = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    // ETC2 decoders also read ETC1 data, so from ES 3 on ETC1 textures can be uploaded under the
    // ETC2 RGB format.
    gles.etc1Format = es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2;
    // The ES 2 extension has only unsized sRGB formats, while the other levels use the sized ones.
    gles.srgbAlphaFormat = es2 ? GL_SRGB_ALPHA_EXT : GL_SRGB8_ALPHA8;
    gles.srgbFormat = es2 ? GL_SRGB_EXT : GL_SRGB8;
    gles.hasSRGB = desktop || es3x || (es2 && ext("GL_EXT_sRGB"));
    caps.hasSRGBWriteControl = false;
    gles.hasSRGBDecode = ext("GL_EXT_texture_sRGB_decode");
    caps.needsSRGBBlitToggle = 0;

    caps.hasMipLevelBias = es2 ? ext("GL_EXT_texture_lod_bias") : true;
    caps.hasMipMaxLevel = es2 ? ext("GL_APPLE_texture_max_level") : true;
    gles.hasTextureBaseLevel = !es2;
    // The condition is evaluated as a whole before the choice: 1 for an ES 2 context that lists
    // neither extension, 2 for everything else.
    caps.npotSupport = es2 && !ext("GL_OES_texture_npot") && !ext("GL_ARB_texture_non_power_of_two") ? 1 : 2;
    gles.hasTextureStorage = HasTextureStorageGLES(api);
    // Needs hasTextureStorage from the line above, as immutable storage accepts sized formats
    // only.
    gles.useSizedAlphaLuminanceFormats = desktop || (es2 && gles.hasTextureStorage);
    caps.has3DTextures = es2 ? ext("GL_OES_texture_3D") : true;
    gles.hasSizedInternalFormats = !es2;
    gles.hasHalfFloatLinearFilter = es2 ? ext("GL_OES_texture_half_float_linear") : true;
    caps.hasHalfFloatFilter = gles.hasHalfFloatLinearFilter;
    gles.hasSeamlessCubemap = desktop;
    gles.hasStencilTexturing = es31 || (desktop && ext("GL_ARB_stencil_texturing"));
    gles.hasSamplerObjects = desktop ? ext("GL_ARB_sampler_objects") : es3x;

    // Bounded by the number of units the layer tracks, and at least 1 even when the query fails
    // and returns 0.
    const int units = std::clamp(GetInteger(api, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 1, int(ApiGLES::kTextureUnitCount));
    caps.maxTextureImageUnits = units;
    caps.maxTextureCoords = units;
    caps.maxTextureStages = units;
    caps.maxTextureSize = GetInteger(api, GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = GetInteger(api, GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.hasAnisoFilter = ext("GL_EXT_texture_filter_anisotropic") || ext("WEBKIT_EXT_texture_filter_anisotropic");
    // The enum is unknown without the extension, so the query is skipped; 1 means no anisotropic
    // filtering.
    caps.maxAnisotropy = caps.hasAnisoFilter ? GetInteger(api, GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT) : 1;
    gles.maxVertexTextureUnits = GetInteger(api, GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS);
}

void CapsProbeGLES::ProbeRenderTargetCaps()
{
    caps.hasRenderToTexture = true;
    caps.hasMipMappedRenderTextures = true;
    caps.hasRenderToCubemap = true;
    // Combines the results of two earlier steps, 3D textures and compute, so this step must follow
    // both. ClearCapsWithoutEntryPointsGLES works it out again after lowering either.
    caps.hasRenderTo3D = caps.has3DTextures && caps.hasCompute;
    caps.hasStencilInDepthTexture = HasDepthStencilTexturesGLES(api, caps);
    // On ES 2 this follows the line above, where the Adreno case has already asked for depth cube
    // maps.
    caps.hasDepthCubemap = es2 ? caps.hasStencilInDepthTexture : true;
    caps.hasStencil = es2 ? ext("GL_OES_packed_depth_stencil") : true;
    caps.hasTwoSidedStencil = caps.hasStencil;

    if (es3x)
        gles.hasInvalidateFramebuffer = true;
    else if (es2)
        gles.hasInvalidateFramebuffer = ext("GL_EXT_discard_framebuffer");
    else
        gles.hasInvalidateFramebuffer = desktop && ext("GL_ARB_invalidate_subdata");
    gles.hasBlitFramebuffer = es2 ? ext("GL_NV_framebuffer_blit") : true;
    gles.hasBlitScaledResolve = ext("GL_EXT_framebuffer_multisample_blit_scaled");
    // Older desktop GL treats a framebuffer as incomplete when its draw buffer names a missing
    // attachment, which a depth-only target would do. ES 2 compatibility lifts that rule, but
    // Intel and AMD drivers get the explicit "none" even when they list it.
    if (desktop)
        gles.needsDrawBufferNone = !ext("GL_ARB_ES2_compatibility") || gles.isIntel ? true : gles.isAMD;
    else
        gles.needsDrawBufferNone = false;
    gles.hasDrawBuffers = es2 ? ext("WEBGL_draw_buffers") || (ext("GL_NV_draw_buffers") && ext("GL_NV_fbo_color_attachments")) : true;
    gles.hasReadBuffer = es2 ? ext("GL_NV_read_buffer") : true;
    gles.hasDepth24 = es2 ? ext("GL_OES_depth24") : true;
    caps.hasMixedBitDepthMRT = !es2;
    // Kept between 1 and 8: a driver reporting 16 gives 8. Without draw buffers one attachment is
    // usable whatever the limit says, so hasDrawBuffers has to be set first.
    caps.maxColorAttachments = gles.hasDrawBuffers ? std::clamp(GetInteger(api, GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    caps.npotRenderTextureSupport = caps.npotSupport;
    caps.isES2 = es2;
    caps.isDesktopGL = desktop;
    gles.hasSeparateReadDrawFramebuffer = es2 ? ext("GL_NV_framebuffer_blit") || ext("GL_APPLE_framebuffer_multisample") : true;
    caps.maxRenderBufferSize = GetInteger(api, GL_MAX_RENDERBUFFER_SIZE);
}

void CapsProbeGLES::ProbeBufferCaps()
{
    gles.hasMapBuffer = es2 ? ext("GL_OES_mapbuffer") : desktop || es3x;
    gles.hasMapBufferRange = es2 ? ext("GL_EXT_map_buffer_range") : desktop || es3x;
    gles.hasCopyBuffer = desktop || es3x;
    caps.hasHalfVertexFormat = es2 ? ext("GL_OES_vertex_half_float") : true;
    gles.hasVertexArrayObject = desktop || es31;
    gles.hasIndirectParameters = level == kGfxLevelCoreLast && ext("GL_ARB_indirect_parameters");
    if (level == kGfxLevelCoreLast)
        gles.hasQueryBufferObject = ext("GL_ARB_query_buffer_object") || ext("GL_AMD_query_buffer_object");
    else
        gles.hasQueryBufferObject = desktop && level > 12;
    gles.hasES2Compatibility = desktop && ext("GL_ARB_ES2_compatibility");
    gles.hasES3Compatibility = desktop && ext("GL_ARB_ES3_compatibility");
    gles.hasES31Compatibility = desktop && ext("GL_ARB_ES3_1_compatibility");
    // High precision in fragment shaders is optional in ES 2. It is judged by GPU family here, so
    // IdentifyDriver must have run.
    gles.hasFragmentHighp = es2 ? gles.isTegra || gles.isAdreno : true;
}

void CapsProbeGLES::ProbeShaderCaps()
{
    // es31 is tested before es3x, so a level that satisfies both gets 310. A level of no known
    // family gets -1.
    if (desktop)
        gles.glslVersion = 300;
    else if (es31)
        gles.glslVersion = 310;
    else if (es3x)
        gles.glslVersion = 300;
    else if (es2)
        gles.glslVersion = 100;
    else
        gles.glslVersion = -1;
    caps.maxLights = 8;
    caps.isES = es;

    ProbeProgramKinds(api, gles, level);
    // The program binary cache decides for itself when it starts.
    gles.hasProgramBinaryCache = false;

    gles.hasGeometryShader = ext("GL_ARB_geometry_shader4") || ext("GL_EXT_geometry_shader");
    gles.hasTessellation = ext("GL_ARB_tessellation_shader") || ext("GL_EXT_tessellation_shader");
    gles.hasUniformBuffers = !es2;
    caps.hasTransformFeedback = !es2;
    // An ES 2 context passes both branches and keeps the initial value.
    if (desktop)
        gles.maxTransformFeedbackBuffers = std::min<int>(GetInteger(api, GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), ApiGLES::kTransformFeedbackSlots);
    else if (es3x)
        gles.maxTransformFeedbackBuffers = 1;
    // Adreno has uniform buffers but is kept off uniform blocks, so the two flags can differ.
    gles.useUniformBlocks = gles.hasUniformBuffers && !gles.isAdreno;
    // ES 2 reports this limit in vectors of four components: 128 vectors become 512 components.
    // Other levels report components directly.
    gles.maxVertexUniformComponents = es2 ? GetInteger(api, GL_MAX_VERTEX_UNIFORM_VECTORS) * 4 : GetInteger(api, GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    if (gles.hasUniformBuffers)
    {
        gles.maxUniformBufferBindings = std::min<int>(GetInteger(api, GL_MAX_UNIFORM_BUFFER_BINDINGS), ApiGLES::kUniformBufferSlots);
        gles.maxUniformBlockSize = GetInteger(api, GL_MAX_UNIFORM_BLOCK_SIZE);
    }
    else
        gles.maxUniformBufferBindings = 0;
    gles.maxVaryingVectors = GetInteger(api, GL_MAX_VARYING_VECTORS);
    // Limited to the number of attributes the layer tracks, even when the driver offers more.
    gles.maxVertexAttribs = std::min<int>(GetInteger(api, GL_MAX_VERTEX_ATTRIBS), ApiGLES::kVertexAttribCount);
}

void CapsProbeGLES::ProbeBlendAndQueryCaps()
{
    caps.hasBlendSquare = true;
    caps.hasSeparateAlphaBlend = true;
    caps.hasBlendSubtract = true;
    caps.hasBlendMinMax = es2 ? ext("GL_EXT_blend_minmax") : true;
    caps.hasAdvancedBlend = ext("GL_KHR_blend_equation_advanced") || ext("GL_NV_blend_equation_advanced");
    caps.hasAdvancedBlendCoherent = ext("GL_KHR_blend_equation_advanced_coherent") || ext("GL_NV_blend_equation_advanced_coherent");
    gles.hasPolygonMode = desktop;
    // Each vendor has its own timer extension on ES, and any of them is enough. The disjoint
    // variant is also recorded separately below.
    if (desktop)
        caps.hasTimerQuery = ext("GL_ARB_timer_query");
    else if (es)
        caps.hasTimerQuery = ext("GL_NV_timer_query") || ext("GL_EXT_disjoint_timer_query") || ext("GL_INTEL_timer_query");
    else
        caps.hasTimerQuery = false;
    gles.hasDisjointTimerQuery = es && ext("GL_EXT_disjoint_timer_query");
    if (level == kGfxLevelCoreLast)
        gles.hasInternalFormatQuery = ext("GL_ARB_internalformat_query2");
    else
        gles.hasInternalFormatQuery = desktop && level > 11;
}
} // namespace

// Expects an initialised record, since several fields are written only when a feature is found.
// The call order is part of the contract: the render target step, for example, reads 3D-texture
// support from the texture step and compute from the draw step. Texture formats are not filled in
// here; ProbeTextureFormatsGLES does that.
void ProbeGraphicsCapsGLES(ApiGLES& api, GraphicsCaps& caps, int level)
{
    CapsProbeGLES probe(api, caps, level);
    probe.IdentifyDriver();
    probe.ProbeVendorExtensions();
    probe.ProbeComputeAndDrawCaps();
    probe.LogDriver();
    ProbeMultisampling(api, caps, level);
    probe.ProbeTextureCaps();
    probe.ProbeRenderTargetCaps();
    probe.ProbeBufferCaps();
    probe.ProbeShaderCaps();
    probe.ProbeBlendAndQueryCaps();
}

namespace
{
// One row of the trial table: the engine's format number with the GL triple that allocates a
// texture of it.
struct RenderTextureFormatGLES
{
    int format;
    GLenum internalFormat;
    GLenum externalFormat;
    GLenum type; // 0: the half-float type of the context
};

// The first column is also the index into supportsRenderTextureFormat. A number without a row,
// such as 1 or 3, fails the probe at once, so those formats are decided from other capabilities.
const RenderTextureFormatGLES kRenderTextureFormats[] = {
    {0, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {2, GL_RGBA16F, GL_RGBA, 0},
    {4, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {5, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {6, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {8, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {11, GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {12, GL_RG32F, GL_RG, GL_FLOAT},
    {13, GL_RG16F, GL_RG, 0},
    {14, GL_R32F, GL_RED, GL_FLOAT},
    {15, GL_R16F, GL_RED, 0},
    {16, GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {17, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
    {18, GL_RG32I, GL_RG_INTEGER, GL_INT},
    {19, GL_R32I, GL_RED_INTEGER, GL_INT}};
}

// Creates a 16 by 16 texture of the format, attaches it to a temporary framebuffer and returns
// whether that is complete. A context must be current, and the global record must already hold
// hasSizedInternalFormats and halfFloatType, because the GL triple is chosen from them.
bool ProbeRenderTextureFormatGLES(ApiGLES& api, int renderTextureFormat)
{
    const RenderTextureFormatGLES* entry = nullptr;
    for (const RenderTextureFormatGLES& candidate : kRenderTextureFormats)
    {
        if (candidate.format == renderTextureFormat)
            entry = &candidate;
    }
    if (entry == nullptr)
        return false;

    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    // ES 2 demands that the internal format equal the external one. Format 2 is therefore
    // allocated there as GL_RGBA with the OES half-float type, and elsewhere as GL_RGBA16F with
    // GL_HALF_FLOAT.
    const GLint imageFormat = GLint(gles.hasSizedInternalFormats ? entry->internalFormat : entry->externalFormat);
    const GLenum type = entry->type != 0 ? entry->type : gles.halfFloatType;

    GLuint framebuffer = 0;
    api.gl.glGenFramebuffers(1, &framebuffer);
    api.BindFramebuffer(kFramebufferDraw, framebuffer);
    // Through the cache: the probe also runs while a frame's textures are bound.
    const int kDimension2D = 2;
    GLuint texture = api.GenTexture(kDimension2D);
    api.BindTextureToActiveUnit(texture, kDimension2D);
    // The default minification filter expects mipmaps, which this single-level texture lacks.
    // Nearest filtering also avoids relying on linear filtering of float formats, which is
    // optional.
    api.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    api.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Null data allocates storage without uploading; completeness depends on the format and size,
    // not on the contents.
    api.gl.glTexImage2D(GL_TEXTURE_2D, 0, imageFormat, 16, 16, 0, entry->externalFormat, type, nullptr);
    api.gl.glFramebufferTexture2D(api.GetTranslate().FramebufferTarget(kFramebufferDraw), GL_COLOR_ATTACHMENT0,
                                  GL_TEXTURE_2D, texture, 0);
    const bool complete = api.CheckFramebufferStatus(framebuffer, 0);
    // Completeness is read before this unbinding, and the objects are deleted after it, so neither
    // is still in use. The draw binding ends at 0, whatever was bound before the probe.
    api.BindFramebuffer(kFramebufferDraw, 0);
    api.DeleteTexture(texture);
    api.DeleteFramebuffer(framebuffer);
    return complete;
}

// Decides which texture, render texture and random-write formats the context supports. It reads
// isIntel, halfFloatType and hasSizedInternalFormats from earlier steps, and its trial
// framebuffers need the context current.
void ProbeTextureFormatsGLES(ApiGLES& api, GraphicsCaps& caps)
{
    const GraphicsCapsGLES& gles = caps.gles;
    auto ext = [&api](const char* name) { return api.QueryExtension(name); };
    const int level = api.GetDeviceLevel();
    const bool es2 = IsGfxLevelES2(level);

    const bool rg = es2 ? ext("GL_EXT_texture_rg") : true;
    const bool floatTextures = es2 ? ext("GL_OES_texture_float") : true;
    const bool halfTextures = es2 ? ext("GL_OES_texture_half_float") : true;
    const bool s3tc = ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc") ||
                      ext("WEBKIT_WEBGL_compressed_texture_s3tc");
    const bool pvrtc = ext("GL_IMG_texture_compression_pvrtc") || ext("WEBGL_compressed_texture_pvrtc");
    const bool atc = ext("GL_AMD_compressed_ATC_texture") || ext("GL_ATI_texture_compression_atitc") ||
                     ext("WEBGL_compressed_texture_atc");
    const bool astc = ext("GL_KHR_texture_compression_astc_ldr");
    // ES 3 requires the ETC2 family, and a desktop context with ES 3 compatibility accepts it too.
    // ETC1 support follows from it on the next line.
    const bool es3Formats = level == kGfxLevelES3 || level == kGfxLevelES31 || ext("GL_ARB_ES3_compatibility");
    const bool etc1 = es3Formats || ext("GL_OES_compressed_ETC1_RGB8_texture") || ext("WEBGL_compressed_texture_etc1");
    const bool es2Intel = es2 && gles.isIntel;

    bool* formats = caps.supportsTextureFormat;
    formats[10] = s3tc || ext("GL_EXT_texture_compression_dxt1") || ext("GL_ANGLE_texture_compression_dxt1");
    formats[11] = s3tc || ext("GL_CHROMIUM_texture_compression_dxt3") || ext("GL_ANGLE_texture_compression_dxt3");
    formats[12] = s3tc || ext("GL_CHROMIUM_texture_compression_dxt5") || ext("GL_ANGLE_texture_compression_dxt5");
    formats[14] = ext("GL_APPLE_texture_format_BGRA8888") || ext("GL_EXT_texture_format_BGRA8888") ||
                  ext("GL_IMG_texture_format_BGRA8888");
    // Two conditions meet here: the one- and two-channel formats need the RG extension on ES 2,
    // and half floats are refused on Intel at that level even when the extension is listed.
    formats[15] = formats[16] = rg && halfTextures && !es2Intel;
    formats[17] = halfTextures && !es2Intel;
    formats[18] = formats[19] = rg && floatTextures;
    formats[20] = floatTextures;
    for (int format : {2, 5, 6, 8, 9})
        formats[format] = false;
    for (int format = 30; format <= 33; ++format)
        formats[format] = pvrtc;
    formats[34] = etc1;
    formats[35] = formats[36] = atc;
    for (int format = 41; format <= 44; ++format)
        formats[format] = es3Formats;
    for (int format = 45; format <= 47; ++format)
        formats[format] = level == kGfxLevelES3 || level == kGfxLevelES31 || ext("GL_ARB_ES3_compatibility");
    for (int format = 48; format <= 59; ++format)
        formats[format] = astc;
    caps.hasS3TC = s3tc;
    caps.gles.hasSRGBCompressedDXT = ext("GL_NV_sRGB_formats");
    caps.gles.hasSRGBCompressedPVRTC = ext("GL_EXT_pvrtc_sRGB");

    // Depth textures and comparison samplers are extensions on ES 2, the former under several
    // names, and core features on the other levels. The flags derived below rely on both being
    // settled here.
    if (es2)
    {
        caps.hasNativeDepthTexture = ext("GL_OES_depth_texture") || ext("GL_GOOGLE_depth_texture") ||
                                     ext("WEBGL_depth_texture") || ext("GL_WEBGL_depth_texture") || ext("GL_ARB_depth_texture");
        caps.hasShadowComparison = ext("GL_EXT_shadow_samplers");
    }
    else
    {
        caps.hasNativeDepthTexture = true;
        caps.hasShadowComparison = true;
    }
    caps.hasShadowCascades = IsGfxLevelCore(level);
    caps.hasRenderTextureDepthTexture = caps.hasNativeDepthTexture;
    caps.hasNativeShadowMap = caps.hasShadowComparison;
    // No collector pass: a directional light keeps one cascade that receivers sample. 8-bit RGBA is
    // renderable on every level, float colour buffers only with an extension.
    caps.hasShadowCollectorPass = false;
    caps.prefersRGBA8PointLightShadows = true;
    // G-buffer targets are written as they are without sRGB targets; the base pass and the
    // leftovers' depth come from the same depth buffer at the same precision, so no bias is needed.
    caps.hasLinearGBuffer = !caps.hasSRGBReadWrite;
    caps.needsLeftoverDepthBias = false;

    // Being able to sample a float texture does not mean that it can be rendered to, so colour
    // buffer support is asked for separately.
    const bool halfColorBuffer = ext("GL_EXT_color_buffer_half_float") || ext("GL_ARB_texture_float");
    const bool floatColorBuffer = ext("GL_EXT_color_buffer_float") || ext("GL_ARB_texture_float");
    auto probe = [&api](int format) { return ProbeRenderTextureFormatGLES(api, format); };
    bool* rt = caps.supportsRenderTextureFormat;
    rt[0] = true;
    rt[1] = caps.hasNativeDepthTexture;
    // The trial comes last in the chain: short-circuiting skips it, and the GL objects it creates,
    // when an extension is already missing.
    rt[2] = halfTextures && halfColorBuffer && probe(2);
    rt[3] = caps.hasShadowComparison;
    rt[4] = probe(4);
    rt[5] = probe(5);
    rt[6] = probe(6);
    // ES 2 needs an extension for the packed 10-bit type before the trial upload makes sense;
    // elsewhere the trial alone decides.
    rt[8] = (es2 ? ext("GL_EXT_texture_type_2_10_10_10_REV") : true) && probe(8);
    rt[10] = false;
    rt[11] = floatTextures && floatColorBuffer && probe(11);
    rt[12] = floatTextures && rg && floatColorBuffer && probe(12);
    rt[14] = floatTextures && rg && floatColorBuffer && probe(14);
    rt[13] = halfTextures && rg && halfColorBuffer && probe(13);
    rt[15] = halfTextures && rg && halfColorBuffer && probe(15);
    rt[16] = rg;
    rt[17] = !es2 && probe(17);
    rt[18] = !es2 && probe(18);
    rt[19] = !es2 && probe(19);

    bool* randomWrite = caps.supportsRandomWriteFormat;
    // Cleared first, because the branches below only set entries to true. A level that is neither
    // core nor ES 3.1 or later ends with no random-write format.
    std::fill(randomWrite, randomWrite + kRenderTextureFormatCount, false);
    if (IsGfxLevelCore(level))
    {
        for (int format : {0, 2, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19})
            randomWrite[format] = true;
    }
    else if (IsGfxLevelES31OrLater(level))
    {
        // ES 3.1 shaders can declare fewer image formats than desktop ones. Format 13, with two
        // half-float channels, is writable on a core context but not here.
        for (int format : {0, 2, 11, 14, 17, 19})
            randomWrite[format] = true;
    }
}

// Lowers each flag whose functions the driver failed to provide, even though its level or
// extensions promised them; otherwise a draw could call through a null pointer. No flag is ever
// raised, so running it again does no harm, but a probe run afterwards could bring a lowered flag
// back.
void ClearCapsWithoutEntryPointsGLES(const ApiGLES& api, GraphicsCaps& caps)
{
    const EntryPointsGLES& gl = api.gl;
    GraphicsCapsGLES& gles = caps.gles;
    // Keeps the flag only if it was set and every listed entry is present. The flag is taken by
    // reference and changed in place.
    auto require = [](bool& flag, std::initializer_list<bool> present) {
        for (bool entry : present)
            flag = flag && entry;
    };
#define ZOLVA_HAS(name) (gl.name != nullptr)
    require(caps.hasCompute, {ZOLVA_HAS(glDispatchCompute), ZOLVA_HAS(glMemoryBarrier), ZOLVA_HAS(glBindImageTexture)});
    require(caps.has3DTextures, {ZOLVA_HAS(glTexImage3D), ZOLVA_HAS(glTexSubImage3D)});
    // Has to follow the two checks above: losing either 3D textures or compute also removes
    // rendering to 3D textures.
    caps.hasRenderTo3D = caps.hasRenderTo3D && caps.has3DTextures && caps.hasCompute;
    require(caps.hasInstancing, {ZOLVA_HAS(glDrawArraysInstanced), ZOLVA_HAS(glDrawElementsInstanced)});
    require(caps.hasTimerQuery, {ZOLVA_HAS(glQueryCounter), ZOLVA_HAS(glGetQueryObjectui64v), ZOLVA_HAS(glGenQueries), ZOLVA_HAS(glDeleteQueries)});
    require(gles.hasDisjointTimerQuery, {ZOLVA_HAS(glGenQueries), ZOLVA_HAS(glDeleteQueries), ZOLVA_HAS(glBeginQuery),
                                         ZOLVA_HAS(glEndQuery), ZOLVA_HAS(glGetQueryObjectuiv)});
    require(caps.hasTransformFeedback, {ZOLVA_HAS(glBeginTransformFeedback), ZOLVA_HAS(glEndTransformFeedback),
                                        ZOLVA_HAS(glTransformFeedbackVaryings), ZOLVA_HAS(glBindBufferBase)});
    require(gles.hasUniformBuffers, {ZOLVA_HAS(glBindBufferBase), ZOLVA_HAS(glGetUniformBlockIndex),
                                     ZOLVA_HAS(glUniformBlockBinding), ZOLVA_HAS(glGetActiveUniformBlockiv)});
    // Dependent values follow their flag down: without uniform buffers there are no blocks and no
    // binding points.
    gles.useUniformBlocks = gles.useUniformBlocks && gles.hasUniformBuffers;
    if (!gles.hasUniformBuffers)
        gles.maxUniformBufferBindings = 0;
    require(gles.hasDebugLabel, {ZOLVA_HAS(glLabelObjectEXT), ZOLVA_HAS(glGetObjectLabelEXT)});
    require(gles.hasAlphaTestQCOM, {ZOLVA_HAS(glAlphaFuncQCOM)});
    require(gles.hasTessellation, {ZOLVA_HAS(glPatchParameteri)});
    require(gles.hasBlitFramebuffer, {ZOLVA_HAS(glBlitFramebuffer)});
    require(gles.hasInvalidateFramebuffer, {ZOLVA_HAS(glInvalidateFramebuffer)});
    require(gles.hasDrawBuffers, {ZOLVA_HAS(glDrawBuffers)});
    // Keeps the attachment count consistent with the lowered flag, so that code looping over
    // attachments stops at one.
    if (!gles.hasDrawBuffers)
        caps.maxColorAttachments = 1;
    require(gles.hasReadBuffer, {ZOLVA_HAS(glReadBuffer)});
    require(gles.hasTextureStorage, {ZOLVA_HAS(glTexStorage2D)});
    require(gles.hasMultisampleTextures, {ZOLVA_HAS(glTexStorage2DMultisample)});
    require(gles.hasSamplerObjects, {ZOLVA_HAS(glGenSamplers), ZOLVA_HAS(glDeleteSamplers), ZOLVA_HAS(glBindSampler),
                                     ZOLVA_HAS(glSamplerParameteri)});
    // Either mapping function will do, since a whole buffer can also be mapped as a range;
    // unmapping is needed in both cases.
    require(gles.hasMapBuffer, {ZOLVA_HAS(glMapBuffer) || ZOLVA_HAS(glMapBufferRange), ZOLVA_HAS(glUnmapBuffer)});
    require(gles.hasMapBufferRange, {ZOLVA_HAS(glMapBufferRange), ZOLVA_HAS(glFlushMappedBufferRange), ZOLVA_HAS(glUnmapBuffer)});
    require(gles.hasCopyBuffer, {ZOLVA_HAS(glCopyBufferSubData)});
    require(gles.hasVertexArrayObject, {ZOLVA_HAS(glBindVertexArray), ZOLVA_HAS(glGenVertexArrays), ZOLVA_HAS(glDeleteVertexArrays)});
    require(gles.hasDrawIndirect, {ZOLVA_HAS(glDrawArraysIndirect)});
    require(gles.hasDrawBaseVertex, {ZOLVA_HAS(glDrawElementsInstancedBaseVertex)});
    require(gles.hasPolygonMode, {ZOLVA_HAS(glPolygonMode)});
    require(gles.hasInternalFormatQuery, {ZOLVA_HAS(glGetInternalformativ)});
    require(gles.hasProgramBinaryCache, {ZOLVA_HAS(glGetProgramBinary), ZOLVA_HAS(glProgramBinary)});
    // Without the coherent extension, overlapping advanced blends need a barrier between them.
    // When the barrier is missing, the base flag falls and the next line takes the coherent one
    // with it.
    require(caps.hasAdvancedBlend, {ZOLVA_HAS(glBlendBarrier)});
    caps.hasAdvancedBlendCoherent = caps.hasAdvancedBlendCoherent && caps.hasAdvancedBlend;
    // One allocation path is enough. The two extension flags can stand in for the function because
    // ProbeMultisampling raised them only after checking their own entry points.
    require(caps.hasMultiSample, {ZOLVA_HAS(glRenderbufferStorageMultisample) || gles.hasMultisampleApple ||
                                  gles.hasRenderToMultisampledTexture});
    // Restores the pairing that ProbeMultisampling set up: no multisampling goes with a limit of
    // one sample.
    if (!caps.hasMultiSample)
        gles.maxSamples = 1;
#undef ZOLVA_HAS
}
