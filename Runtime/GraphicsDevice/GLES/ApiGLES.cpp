/*
 * Looks up the OpenGL or OpenGL ES driver functions a context offers and wraps them in calls that
 * shadow GL state, so that repeated binds and enables can be dropped. Init comes first, with a
 * context current: it fills the gl table, reads the extensions, probes the capabilities and picks
 * the upload target. InitDefaultState then forces GL and the shadow into one known state and turns
 * m_Caching on; before that, most setters go straight to the driver. Delete methods clear a name
 * from the shadow before GL frees it, because GL may hand the same name out again.
 */
#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/GraphicsDevice/GLES/GraphicsCapsProbeGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
// Set by Init and cleared by the destructor of the same object. QueryGLExtension goes through it
// and answers false while it is null.
ApiGLES* g_ActiveApiGLES = nullptr;
PlatformFunctionsGLES s_PlatformOverride;
bool s_HasPlatformOverride = false;

// Built from the same macro list as the switches below, so the text at index i belongs to the
// kGLEntry_ value i. The error for a missing entry point relies on that match.
const char* const kEntryPointNames[kGLEntryCount] = {
#define ZOLVA_GL_ENTRY_NAME(ret, name, params) #name,
    ZOLVA_GL_ENTRY_POINTS(ZOLVA_GL_ENTRY_NAME)
#undef ZOLVA_GL_ENTRY_NAME
};

// Looked up again on each use, so a change made through SetPlatformFunctions takes effect at the
// next function load or context query.
const PlatformFunctionsGLES& CurrentPlatform()
{
    return s_HasPlatformOverride ? s_PlatformOverride : GetDefaultPlatformFunctionsGLES();
}

// A failed lookup leaves the slot as it was instead of writing null. Code that tries several names
// for one slot depends on this: a later name that is not found cannot wipe out an address that an
// earlier one supplied.
template<class F>
void LoadEntry(F& slot, const char* name)
{
    if (void* address = CurrentPlatform().getProcAddress(name))
        slot = reinterpret_cast<F>(address);
}

// Turns a run-time index into a typed member of the table. The macro expands to one case per entry
// point, which lets the callers load whole ranges of the list with a plain loop.
void LoadEntryByIndex(EntryPointsGLES& gl, int index)
{
    switch (index)
    {
#define ZOLVA_GL_ENTRY_LOAD(ret, name, params) \
    case kGLEntry_##name:                      \
        LoadEntry(gl.name, #name);             \
        break;
        ZOLVA_GL_ENTRY_POINTS(ZOLVA_GL_ENTRY_LOAD)
#undef ZOLVA_GL_ENTRY_LOAD
        default:
            // An index with no entry point is ignored, so nothing is loaded for it.
            break;
    }
}

// Counterpart of LoadEntryByIndex for the required range. An unknown index counts as not loaded.
bool IsEntryLoaded(const EntryPointsGLES& gl, int index)
{
    switch (index)
    {
#define ZOLVA_GL_ENTRY_TEST(ret, name, params) \
    case kGLEntry_##name:                      \
        return gl.name != nullptr;
        ZOLVA_GL_ENTRY_POINTS(ZOLVA_GL_ENTRY_TEST)
#undef ZOLVA_GL_ENTRY_TEST
        default:
            return false;
    }
}

// Called just for statuses other than GL_FRAMEBUFFER_COMPLETE. The numeric cases are desktop or
// extension statuses written as literals, so they don't need the headers to define them. A status
// of 0, which GL returns when the check itself fails, ends up as "unknown error".
const char* FramebufferStatusText(GLenum status)
{
    switch (status)
    {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
            return "INCOMPLETE_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
            return "INCOMPLETE_MISSING_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
            return "INCOMPLETE_DIMENSIONS";
        case 0x8CDA:
            return "INCOMPLETE_FORMATS";
        case 0x8CDB:
            return "INCOMPLETE_DRAW_BUFFER";
        case 0x8CDC:
            return "INCOMPLETE_READ_BUFFER";
        case GL_FRAMEBUFFER_UNSUPPORTED:
            return "UNSUPPORTED";
        default:
            return "unknown error";
    }
}
}

ApiGLES* GetActiveApiGLES()
{
    return g_ActiveApiGLES;
}

bool QueryGLExtension(const char* name)
{
    return g_ActiveApiGLES != nullptr && g_ActiveApiGLES->QueryExtension(name);
}

// The start values mean "not known" rather than GL's own defaults: kDeletedNameGLES for object
// names and -1 for modes and counts. With m_Caching false as well, the first setters reach the
// driver whatever the context held before.
ApiGLES::ApiGLES()
    : gl(),
      m_Level(kGfxLevelUninitialized),
      m_Type(kGfxLevelUninitialized),
      m_DriverVersion(0),
      m_PlatformContext(nullptr),
      m_NoExtensions(false),
      m_HasDirectStateAccess(false),
      m_UseNamedObjects(false),
      m_Caching(false),
      m_VertexSetupDirty(nullptr),
      m_Program(kDeletedNameGLES),
      m_ProgramPatches(false),
      m_VertexArray(kDeletedNameGLES),
      m_DefaultVertexArray(0),
      m_EnabledVertexAttribs(0),
      m_ActiveTextureUnit(kDeletedNameGLES),
      m_EnabledCaps(0),
      m_CullMode(-1),
      m_Wireframe(-1),
      m_StencilState(nullptr),
      m_StencilReference(-1),
      m_PatchVertices(-1),
      m_UploadTarget(kBufferTargetArray)
{
    std::fill(std::begin(m_Framebuffers), std::end(m_Framebuffers), kDeletedNameGLES);
    std::fill(std::begin(m_BufferBindings), std::end(m_BufferBindings), kDeletedNameGLES);
    std::fill(std::begin(m_UniformBuffers), std::end(m_UniformBuffers), kDeletedNameGLES);
    std::fill(std::begin(m_TransformFeedbackBuffers), std::end(m_TransformFeedbackBuffers), kDeletedNameGLES);
    std::fill(std::begin(m_ShaderStorageBuffers), std::end(m_ShaderStorageBuffers), kDeletedNameGLES);
    std::fill(std::begin(m_AtomicCounterBuffers), std::end(m_AtomicCounterBuffers), kDeletedNameGLES);
    std::fill(std::begin(m_VertexAttribs), std::end(m_VertexAttribs), kUnsetVertexAttrib);
    // Texture, target and sampler all start as unknown, as a texture name of 0 would claim that
    // nothing is bound to the unit.
    for (TextureUnitCache& unit : m_TextureUnits)
        unit = TextureUnitCache{kDeletedNameGLES, kInvalidEnumGLES, kDeletedNameGLES};
}

ApiGLES::~ApiGLES()
{
    // A different object may have become the active one through its own Init. Without the
    // comparison, destroying an older object would cut off the newer one.
    if (g_ActiveApiGLES == this)
        g_ActiveApiGLES = nullptr;
}

// The struct is copied, so the caller may release its own afterwards; null goes back to the
// default functions. The override is shared by all instances, and it has to be in place before
// Init, which takes the context and the function addresses from it.
void ApiGLES::SetPlatformFunctions(const PlatformFunctionsGLES* functions)
{
    s_HasPlatformOverride = functions != nullptr;
    if (functions != nullptr)
        s_PlatformOverride = *functions;
}

// The "last" value of either family acts as an open-ended type, for which the requested level is
// returned. Any other type is a concrete one and is returned itself, even where m_Level differs.
GfxDeviceLevelGL ApiGLES::GetDeviceLevel() const
{
    return m_Type == kGfxLevelESLast || m_Type == kGfxLevelCoreLast ? m_Level : m_Type;
}

// Needs a current context, because the lookups and queries below act on it. If a required entry
// point is missing it returns false before the capabilities are probed, and this object stays
// registered as the active one until it is destroyed.
bool ApiGLES::Init(GfxDeviceLevelGL level, GfxDeviceLevelGL type)
{
    m_PlatformContext = CurrentPlatform().getCurrentContext();
    g_ActiveApiGLES = this;
    // Stored before LoadEntryPoints runs, because GetExtensionString reads m_Level to choose how
    // the extensions are listed.
    m_Level = level;
    m_Type = type;

    if (!LoadEntryPoints(level))
        return false;

    m_HasDirectStateAccess = QueryExtension("GL_EXT_direct_state_access");
    m_UseNamedObjects = false;

    GraphicsCaps& caps = GetGraphicsCaps();
    // A concrete context type caps the level the capabilities are probed for.
    ProbeGraphicsCapsGLES(*this, caps, GetDeviceLevel());
    // Runs after the probe and before the capabilities are used, so that a feature whose functions
    // did not load is not relied on by the choices below.
    ClearCapsWithoutEntryPointsGLES(*this, caps);
    // GL_COPY_WRITE_BUFFER has no role in drawing, so uploads through it leave the vertex buffer
    // binding alone. Without copy buffers the uploads share GL_ARRAY_BUFFER, and the cached
    // binding for that target follows along.
    m_UploadTarget = caps.gles.hasCopyBuffer ? kBufferTargetCopyWrite : kBufferTargetArray;
    // The format probe binds framebuffers, so the targets must be known first.
    m_Translate.Init(caps, level);
    ProbeTextureFormatsGLES(*this, caps);
    return true;
}

// Works in layers: required functions, then core ranges allowed by the level and the driver
// version, then extension functions for what remains. Just the first layer can fail. An optional
// slot that finds no function stays null, and code using it has to test for that.
bool ApiGLES::LoadEntryPoints(GfxDeviceLevelGL level)
{
    // Clears the addresses from an earlier load. LoadEntry skips failed lookups, so old pointers
    // from another context would otherwise survive.
    gl = EntryPointsGLES();
    const bool es = IsGfxLevelES(level);
    const bool desktop = IsGfxLevelCore(level);

    // This range is the minimum that is needed at every level. It relies on the order of the macro
    // list: moving an entry across glViewport changes whether its absence is an error.
    for (int i = kGLEntry_glActiveTexture; i <= kGLEntry_glViewport; ++i)
        LoadEntryByIndex(gl, i);
    for (int i = kGLEntry_glActiveTexture; i <= kGLEntry_glViewport; ++i)
    {
        if (!IsEntryLoaded(gl, i))
        {
            ErrorStringMsg("OpenGL ES: the context has no entry point %s", kEntryPointNames[i]);
            return false;
        }
    }

    // The version decides which core entry points are real: the loader hands out
    // a dispatch stub for any name, including functions of newer versions.
    if (level == kGfxLevelES2)
        m_DriverVersion = 20;
    else
    {
        // Both start at 0, so a query that fails without writing gives version 0 and the checks
        // against an ES version then refuse the newer ranges.
        GLint major = 0, minor = 0;
        gl.glGetIntegerv(GL_MAJOR_VERSION, &major);
        gl.glGetIntegerv(GL_MINOR_VERSION, &minor);
        // Packs the version into two digits: 3.1 gives 3 * 10 + 1 = 31. The ES 2 branch stores 20
        // directly, as GL_MAJOR_VERSION is not a valid query there.
        m_DriverVersion = major * 10 + minor;
    }
    // Desktop levels pass whatever the number is, since the argument is an ES version. With an ES
    // driver of version 30, core(30) holds and core(31) does not, so the 3.1 slots stay empty even
    // if a higher level was asked for.
    auto core = [&](int esVersion) { return desktop || (es && m_DriverVersion >= esVersion); };

    if (level > kGfxLevelES2 && core(30))
    {
        // A missing function in this range is no error, unlike in the required one. The slot stays
        // null and may be filled from an extension further down.
        for (int i = kGLEntry_glGenQueries; i <= kGLEntry_glGetInternalformativ; ++i)
            LoadEntryByIndex(gl, i);
    }
    // Placed after the core ranges because the listing may go through glGetStringi, and before the
    // first ext() test because those search the string stored here.
    ReadExtensions();
    auto ext = [&](const char* name) { return QueryExtension(name); };

    if (level > kGfxLevelES3 && core(31))
    {
        for (int i = kGLEntry_glProgramUniform1fv; i <= kGLEntry_glDrawArraysIndirect; ++i)
            LoadEntryByIndex(gl, i);
        // Desktop profiles below 4.3 have no compute to order.
        if (IsGfxLevelES31OrLater(level) || level >= kGfxLevelCore43)
            LoadEntry(gl.glMemoryBarrier, "glMemoryBarrier");
        if (level >= kGfxLevelES31AEP)
        {
            LoadEntry(gl.glTexStorage2DMultisample, "glTexStorage2DMultisample");
            if (core(32))
                LoadEntry(gl.glPatchParameteri, "glPatchParameteri");
            // Each name is tried just while the slot is still empty, which gives the order core,
            // EXT, OES. The extension tests come first because a non-null address alone does not
            // prove that the function works.
            if (gl.glPatchParameteri == nullptr && ext("GL_EXT_tessellation_shader"))
                LoadEntry(gl.glPatchParameteri, "glPatchParameteriEXT");
            if (gl.glPatchParameteri == nullptr && ext("GL_OES_tessellation_shader"))
                LoadEntry(gl.glPatchParameteri, "glPatchParameteriOES");
            // No ES version or extension defines the float patch parameters.
            if (desktop)
                LoadEntry(gl.glPatchParameterfv, "glPatchParameterfv");
        }
    }

    if (level > 6)
    {
        LoadEntry(gl.glDrawBuffer, "glDrawBuffer");
        LoadEntry(gl.glPolygonMode, "glPolygonMode");
        LoadEntry(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertex");
    }

    if (ext("GL_EXT_multisampled_render_to_texture"))
    {
        LoadEntry(gl.glRenderbufferStorageMultisampleEXT, "glRenderbufferStorageMultisampleEXT");
        LoadEntry(gl.glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT");
    }
    if (ext("GL_APPLE_framebuffer_multisample"))
    {
        LoadEntry(gl.glRenderbufferStorageMultisampleAPPLE, "glRenderbufferStorageMultisampleAPPLE");
        LoadEntry(gl.glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE");
    }
    // A multisampled renderbuffer has to be resolved with a blit before it can be read, so the
    // storage function is taken only if the blit extension is there too. It goes into the core
    // slot, which lets CreateRenderbuffer call it with no special case.
    if (level == kGfxLevelES2 && ext("GL_NV_framebuffer_multisample") && ext("GL_NV_framebuffer_blit"))
        LoadEntry(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");
    if (ext("GL_QCOM_alpha_test"))
        LoadEntry(gl.glAlphaFuncQCOM, "glAlphaFuncQCOM");

    if (ext("GL_KHR_debug"))
    {
        // The KHR_debug extension gives its functions a KHR suffix on ES but plain names on
        // desktop GL, for example glObjectLabelKHR against glObjectLabel.
        const char* suffix = es ? "KHR" : "";
        const std::string s = suffix;
        // The joined name is a temporary string that lives until the end of the statement, which
        // is long enough for the lookup.
        LoadEntry(gl.glDebugMessageControl, ("glDebugMessageControl" + s).c_str());
        LoadEntry(gl.glDebugMessageCallback, ("glDebugMessageCallback" + s).c_str());
        LoadEntry(gl.glDebugMessageInsert, ("glDebugMessageInsert" + s).c_str());
        LoadEntry(gl.glObjectLabel, ("glObjectLabel" + s).c_str());
        LoadEntry(gl.glGetObjectLabel, ("glGetObjectLabel" + s).c_str());
        LoadEntry(gl.glPushDebugGroup, ("glPushDebugGroup" + s).c_str());
        LoadEntry(gl.glPopDebugGroup, ("glPopDebugGroup" + s).c_str());
    }
    // Covers desktop contexts that have just the older debug extension. If either function of the
    // pair is missing, both are looked up again under their ARB names.
    if ((gl.glDebugMessageControl == nullptr || gl.glDebugMessageCallback == nullptr) && ext("GL_ARB_debug_output"))
    {
        LoadEntry(gl.glDebugMessageControl, "glDebugMessageControlARB");
        LoadEntry(gl.glDebugMessageCallback, "glDebugMessageCallbackARB");
    }
    if (ext("GL_EXT_debug_marker"))
    {
        LoadEntry(gl.glPushGroupMarkerEXT, "glPushGroupMarkerEXT");
        LoadEntry(gl.glPopGroupMarkerEXT, "glPopGroupMarkerEXT");
    }
    if (ext("GL_EXT_debug_label"))
    {
        LoadEntry(gl.glLabelObjectEXT, "glLabelObjectEXT");
        LoadEntry(gl.glGetObjectLabelEXT, "glGetObjectLabelEXT");
    }

    // At this level the extension names are the proper source for these slots, so most of them are
    // loaded without first asking whether the slot is empty.
    if (level == kGfxLevelES2)
    {
        if (ext("GL_OES_texture_3D"))
        {
            if (gl.glTexImage3D == nullptr)
                LoadEntry(gl.glTexImage3D, "glTexImage3DOES");
            if (gl.glTexSubImage3D == nullptr)
                LoadEntry(gl.glTexSubImage3D, "glTexSubImage3DOES");
        }
        if (ext("GL_OES_vertex_array_object"))
        {
            LoadEntry(gl.glBindVertexArray, "glBindVertexArrayOES");
            LoadEntry(gl.glDeleteVertexArrays, "glDeleteVertexArraysOES");
            LoadEntry(gl.glGenVertexArrays, "glGenVertexArraysOES");
        }
        if (ext("GL_EXT_disjoint_timer_query"))
            LoadEntry(gl.glGenQueries, "glGenQueriesEXT");
        if (ext("GL_NV_draw_buffers"))
            LoadEntry(gl.glDrawBuffers, "glDrawBuffersNV");
        if (ext("GL_OES_mapbuffer"))
        {
            LoadEntry(gl.glMapBuffer, "glMapBufferOES");
            LoadEntry(gl.glUnmapBuffer, "glUnmapBufferOES");
        }
        if (ext("GL_EXT_map_buffer_range"))
        {
            LoadEntry(gl.glMapBufferRange, "glMapBufferRangeEXT");
            LoadEntry(gl.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
            // The OES name comes first because the map-range extension shares its unmap function
            // with GL_OES_mapbuffer. The EXT name is tried just when that lookup gave nothing.
            LoadEntry(gl.glUnmapBuffer, "glUnmapBufferOES");
            if (gl.glUnmapBuffer == nullptr)
                LoadEntry(gl.glUnmapBuffer, "glUnmapBufferEXT");
        }
    }

    if (es)
    {
        // If both extensions are present, the OES function replaces the EXT one; if its lookup
        // fails, the EXT address stays. The two take the same arguments.
        if (ext("GL_EXT_draw_elements_base_vertex"))
            LoadEntry(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
        if (ext("GL_OES_draw_elements_base_vertex"))
            LoadEntry(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }

    // Timer queries: the plain names are desktop-only.
    if (desktop)
    {
        LoadEntry(gl.glQueryCounter, "glQueryCounter");
        LoadEntry(gl.glGetQueryObjectui64v, "glGetQueryObjectui64v");
    }
    // Fills just the slots that are still empty, so plain names win over EXT, and EXT wins over
    // the NV names below.
    if (ext("GL_EXT_disjoint_timer_query"))
    {
        if (gl.glQueryCounter == nullptr)
            LoadEntry(gl.glQueryCounter, "glQueryCounterEXT");
        if (gl.glGetQueryObjectui64v == nullptr)
            LoadEntry(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    }
    if (ext("GL_NV_timer_query"))
    {
        if (gl.glQueryCounter == nullptr)
            LoadEntry(gl.glQueryCounter, "glQueryCounterNV");
        if (gl.glGetQueryObjectui64v == nullptr)
            LoadEntry(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vNV");
    }
    // The KHR barrier is preferred, and the NV one is tried when no address was found for it.
    if (ext("GL_KHR_blend_equation_advanced"))
        LoadEntry(gl.glBlendBarrier, "glBlendBarrierKHR");
    if (gl.glBlendBarrier == nullptr && ext("GL_NV_blend_equation_advanced"))
        LoadEntry(gl.glBlendBarrier, "glBlendBarrierNV");

    // Extension fill-ins for slots the level left empty.
    if (ext("GL_EXT_disjoint_timer_query") || ext("GL_EXT_occlusion_query_boolean"))
    {
        // The null checks in this part keep a core function that was already loaded from being
        // replaced by its extension variant.
        if (gl.glGenQueries == nullptr)
            LoadEntry(gl.glGenQueries, "glGenQueriesEXT");
        if (gl.glDeleteQueries == nullptr)
            LoadEntry(gl.glDeleteQueries, "glDeleteQueriesEXT");
        if (gl.glBeginQuery == nullptr)
            LoadEntry(gl.glBeginQuery, "glBeginQueryEXT");
        if (gl.glEndQuery == nullptr)
            LoadEntry(gl.glEndQuery, "glEndQueryEXT");
        if (gl.glGetQueryObjectuiv == nullptr)
            LoadEntry(gl.glGetQueryObjectuiv, "glGetQueryObjectuivEXT");
    }
    if (ext("GL_OES_get_program_binary"))
    {
        if (gl.glGetProgramBinary == nullptr)
            LoadEntry(gl.glGetProgramBinary, "glGetProgramBinaryOES");
        if (gl.glProgramBinary == nullptr)
            LoadEntry(gl.glProgramBinary, "glProgramBinaryOES");
    }
    if (ext("GL_OES_mapbuffer"))
    {
        if (gl.glMapBuffer == nullptr)
            LoadEntry(gl.glMapBuffer, "glMapBufferOES");
        if (gl.glUnmapBuffer == nullptr)
            LoadEntry(gl.glUnmapBuffer, "glUnmapBufferOES");
    }
    if (ext("GL_EXT_map_buffer_range"))
    {
        if (gl.glMapBufferRange == nullptr)
            LoadEntry(gl.glMapBufferRange, "glMapBufferRangeEXT");
        if (gl.glFlushMappedBufferRange == nullptr)
            LoadEntry(gl.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
    }
    if (gl.glDrawBuffers == nullptr && ext("GL_NV_draw_buffers"))
        LoadEntry(gl.glDrawBuffers, "glDrawBuffersNV");
    if (gl.glReadBuffer == nullptr && ext("GL_NV_read_buffer"))
        LoadEntry(gl.glReadBuffer, "glReadBufferNV");
    // The discard function takes the same target, count and attachment list as
    // glInvalidateFramebuffer, so it can sit in the same slot and callers need not know which one
    // they have.
    if (gl.glInvalidateFramebuffer == nullptr && ext("GL_EXT_discard_framebuffer"))
        LoadEntry(gl.glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (gl.glBlitFramebuffer == nullptr && ext("GL_NV_framebuffer_blit"))
        LoadEntry(gl.glBlitFramebuffer, "glBlitFramebufferNV");
    if (ext("GL_EXT_texture_storage"))
    {
        if (gl.glTexStorage2D == nullptr)
            LoadEntry(gl.glTexStorage2D, "glTexStorage2DEXT");
        if (gl.glTexStorage3D == nullptr)
            LoadEntry(gl.glTexStorage3D, "glTexStorage3DEXT");
    }
    return true;
}

// Must run again whenever the context changes, as QueryExtension searches this stored text and
// does not ask the driver. The added spaces give the first and last names a separator on both
// sides.
void ApiGLES::ReadExtensions()
{
    m_NoExtensions = HasCommandLineArgument("no-extensions");
    m_Extensions = " " + GetExtensionString() + " ";
}

// Matches whole names by searching for the name with a space on each side. Looking for
// GL_EXT_texture_storage thus does not hit GL_EXT_texture_storage_compression, because there an
// underscore follows instead of a space. Null and empty names give false, and the "no-extensions"
// switch makes each query false.
bool ApiGLES::QueryExtension(const char* name) const
{
    if (m_NoExtensions || name == nullptr || name[0] == '\0')
        return false;
    std::string key = " ";
    key += name;
    key += ' ';
    return m_Extensions.find(key) != std::string::npos;
}

// Returns the names separated by spaces, or an empty string if the driver gives none. Core desktop
// profiles no longer accept GL_EXTENSIONS in glGetString, so beyond ES 2 the names are fetched one
// at a time where glGetStringi is loaded.
std::string ApiGLES::GetExtensionString() const
{
    std::string result;
    if (m_Level == kGfxLevelES2 || gl.glGetStringi == nullptr)
    {
        if (gl.glGetString != nullptr)
        {
            if (const GLubyte* extensions = gl.glGetString(GL_EXTENSIONS))
                result = reinterpret_cast<const char*>(extensions);
        }
        return result;
    }
    // Stays 0 if the query fails, and the loop then adds nothing.
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const GLubyte* name = gl.glGetStringi(GL_EXTENSIONS, GLuint(i));
        if (name == nullptr)
            continue;
        result += ' ';
        result += reinterpret_cast<const char*>(name);
    }
    return result;
}

// Gives an empty string instead of null, so the result can be printed or compared directly. The
// text belongs to the driver and must not be freed.
const char* ApiGLES::GetDriverString(DriverStringGLES kind) const
{
    if (gl.glGetString == nullptr)
        return "";
    // GL numbers the vendor, renderer and version strings in a row from 0x1F00, so kind works as
    // an offset: 0 asks for the vendor and 2 for the version.
    const GLubyte* text = gl.glGetString(GL_VENDOR + kind);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Keeps one bit per capability in m_EnabledCaps and calls the driver if the bit changes or caching
// is off. The bit is written in both cases, so the mask is already right when caching starts.
void ApiGLES::Enable(CapabilityGLES cap)
{
    // The unsigned cast turns a negative value into a huge one, so this single test rejects both
    // ends of the range before the shift.
    if (unsigned(cap) >= kCapabilityCountGLES)
        return;
    // The one is widened to 64 bits before the shift; a plain int could not hold bits from 32
    // upwards. Capability 5 gives the mask 32.
    const uint64_t bit = uint64_t(1) << cap;
    if (m_Caching && (m_EnabledCaps & bit))
        return;
    m_EnabledCaps |= bit;
    gl.glEnable(TranslateGLES::Capability(cap));
}

void ApiGLES::Disable(CapabilityGLES cap)
{
    if (unsigned(cap) >= kCapabilityCountGLES)
        return;
    const uint64_t bit = uint64_t(1) << cap;
    if (m_Caching && !(m_EnabledCaps & bit))
        return;
    m_EnabledCaps &= ~bit;
    gl.glDisable(TranslateGLES::Capability(cap));
}

// Starts the compile without looking at the result, which CheckShader does later. The source must
// end in a null character, since no length is passed.
GLuint ApiGLES::CreateShader(int stage, const char* source)
{
    const GLuint shader = gl.glCreateShader(TranslateGLES::ShaderStage(stage));
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

// On failure it prints what the driver knows, deletes the shader and sets the caller's variable to
// kDeletedNameGLES, so the old name cannot be used again by mistake. On success the name is left
// unchanged.
bool ApiGLES::CheckShader(GLuint& shader)
{
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;

    GLint logLength = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        // GL counts the closing null character in this length, so the string has room for it.
        // Printing through c_str stops there.
        std::string log(size_t(logLength), '\0');
        gl.glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        GLint sourceLength = 0;
        // The source is read back from the driver because this class keeps no copy of it.
        gl.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            std::string source(size_t(sourceLength), '\0');
            gl.glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            gl.glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            ConsolePrintf("-------- Shader compilation failed\n");
            ConsolePrintLines(source.c_str(), -1);
            ConsolePrintf("-------- failed compiling:\n");
            ConsolePrintf("%s\n", TranslateGLES::ShaderStageName(int(TranslateGLES::StageFromGLStage(GLenum(type)))));
        }
        ConsolePrintf("-------- GLSL error:\n\n");
        ConsolePrintLines(log.c_str(), -1);
    }
    else
        ErrorString("GLSL compilation failed, no infolog provided");

    DeleteShader(shader);
    return false;
}

// Zero and kDeletedNameGLES are accepted and ignored, so a second call on the same variable does
// nothing. GL keeps a shader that is still attached to a program alive until it is detached or the
// program is deleted.
void ApiGLES::DeleteShader(GLuint& shader)
{
    if (shader == 0 || shader == kDeletedNameGLES)
        return;
    gl.glDeleteShader(shader);
    shader = kDeletedNameGLES;
}

GLuint ApiGLES::CreateProgram()
{
    return gl.glCreateProgram();
}

// Stages passed as 0 are left out. The program is not linked here, unlike in CreateComputeProgram:
// the caller can still set things that have to be fixed before linking, and must then call
// LinkProgram and CheckProgram.
GLuint ApiGLES::CreateGraphicsProgram(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry, GLuint fragment)
{
    const GLuint program = gl.glCreateProgram();
    for (GLuint shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
    {
        if (shader != 0)
            gl.glAttachShader(program, shader);
    }
    return program;
}

GLuint ApiGLES::CreateComputeProgram(GLuint shader)
{
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, shader);
    gl.glLinkProgram(program);
    return program;
}

void ApiGLES::LinkProgram(GLuint program)
{
    gl.glLinkProgram(program);
}

// Asking for the link status may wait for the driver to finish linking. A failed program is logged
// and deleted, and the caller's variable is set to kDeletedNameGLES.
bool ApiGLES::CheckProgram(GLuint& program)
{
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;

    GLint logLength = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        std::string log(size_t(logLength), '\0');
        gl.glGetProgramInfoLog(program, logLength, nullptr, log.data());
        ErrorStringMsg("-------- GLSL link error: %s\n\n", log.c_str());
    }
    else
        ErrorString("-------- GLSL link failed, no info log provided.");

    DeleteProgram(program);
    return false;
}

void ApiGLES::BindProgram(GLuint program, bool patches)
{
    if (m_Caching && m_Program == program)
        return;
    m_Program = program;
    m_ProgramPatches = patches;
    gl.glUseProgram(program);
}

void ApiGLES::DeleteProgram(GLuint& program)
{
    if (program == 0 || program == kDeletedNameGLES)
        return;
    // GL puts off deleting a program that is in use, so it is taken out of use first. Resetting
    // m_Program matters as well: a new program with the same name would otherwise look as if it
    // were already bound, and BindProgram would skip it.
    if (m_Program == program)
    {
        m_Program = 0;
        m_ProgramPatches = false;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    program = kDeletedNameGLES;
}

void ApiGLES::BindFramebuffer(FramebufferSlotGLES slot, GLuint framebuffer)
{
    // Compared even while caching is off: framebuffer switches are costly on tilers.
    if (m_Framebuffers[slot] == framebuffer)
        return;
    // With one shared binding point, binding for reading also changes the drawing target. Both
    // records are therefore updated in the other branch, or a later bind to the other slot could
    // be skipped wrongly.
    if (GetGraphicsCaps().gles.hasSeparateReadDrawFramebuffer)
    {
        gl.glBindFramebuffer(m_Translate.FramebufferTarget(slot), framebuffer);
        m_Framebuffers[slot] = framebuffer;
    }
    else
    {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        m_Framebuffers[kFramebufferDraw] = framebuffer;
        m_Framebuffers[kFramebufferRead] = framebuffer;
    }
}

// Makes the next BindFramebuffer on either slot reach the driver. It is needed when GL's binding
// may have changed without going through this class, as that comparison runs even with caching
// off.
void ApiGLES::ForgetFramebufferBindings()
{
    m_Framebuffers[kFramebufferDraw] = kDeletedNameGLES;
    m_Framebuffers[kFramebufferRead] = kDeletedNameGLES;
}

// Describes the framebuffer currently bound for drawing, so CheckFramebufferStatus has to call it
// before rebinding the earlier one. An attachment point with nothing attached has the name 0 and
// prints no line.
void ApiGLES::PrintFramebufferAttachment(const char* attachmentName, GLenum attachment)
{
    const GLenum target = m_Translate.FramebufferTarget(kFramebufferDraw);
    GLint name = 0;
    gl.glGetFramebufferAttachmentParameteriv(target, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    if (name == 0)
        return;
    GLint type = GL_NONE;
    gl.glGetFramebufferAttachmentParameteriv(target, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    const char* typeName = type == GL_RENDERBUFFER ? "GL_RENDERBUFFER" : type == GL_TEXTURE ? "GL_TEXTURE"
                                                                                            : "GL_NONE";
    ConsolePrintf("%s Type:%s Value:%d\n", attachmentName, typeName, name);
}

// GL can check just a bound framebuffer, so this one is bound for drawing during the test. Details
// are printed if it is incomplete and flags asks for a report; the return value is the same either
// way.
bool ApiGLES::CheckFramebufferStatus(GLuint framebuffer, int flags)
{
    const GLuint previous = m_Framebuffers[kFramebufferDraw];
    BindFramebuffer(kFramebufferDraw, framebuffer);
    const GLenum status = gl.glCheckFramebufferStatus(m_Translate.FramebufferTarget(kFramebufferDraw));
    const bool complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (!complete && (flags & kFramebufferReportIncomplete))
    {
        ConsolePrintf("OPENGL ERROR, framebuffer fail: %s\nDetailed description:\n", FramebufferStatusText(status));
        const int colorAttachments = GetGraphicsCaps().maxColorAttachments;
        for (int i = 0; i < colorAttachments; ++i)
        {
            char name[32];
            snprintf(name, sizeof(name), "GL_COLOR_ATTACHMENT%d", i);
            PrintFramebufferAttachment(name, GL_COLOR_ATTACHMENT0 + i);
        }
        PrintFramebufferAttachment("GL_DEPTH_ATTACHMENT", GL_DEPTH_ATTACHMENT);
        PrintFramebufferAttachment("GL_STENCIL_ATTACHMENT", GL_STENCIL_ATTACHMENT);
    }
    BindFramebuffer(kFramebufferDraw, previous);
    return complete;
}

// Falls back to framebuffer 0 on the slots that hold the name. Where reading and drawing share one
// binding, the first bind sets both records to 0 and the second test no longer matches.
void ApiGLES::DeleteFramebuffer(GLuint& framebuffer)
{
    if (framebuffer == 0 || framebuffer == kDeletedNameGLES)
        return;
    if (m_Framebuffers[kFramebufferDraw] == framebuffer)
        BindFramebuffer(kFramebufferDraw, 0);
    if (m_Framebuffers[kFramebufferRead] == framebuffer)
        BindFramebuffer(kFramebufferRead, 0);
    gl.glDeleteFramebuffers(1, &framebuffer);
    framebuffer = kDeletedNameGLES;
}

// A count of 0 or 1 takes the plain storage call, as does any count without multisample support.
// The renderbuffer binding is not cached; it is simply set back to 0 afterwards.
GLuint ApiGLES::CreateRenderbuffer(int samples, GLenum internalFormat, int width, int height)
{
    GLuint renderbuffer = 0;
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    if (samples > 1 && GetGraphicsCaps().hasMultiSample)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

void ApiGLES::DeleteRenderbuffer(GLuint& renderbuffer)
{
    if (!IsValidNameGLES(renderbuffer))
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = kDeletedNameGLES;
}

// The new buffer stays bound to the upload target and the cache records that, so an upload to the
// same buffer right after it needs no further bind. Null data reserves the storage and leaves its
// contents undefined.
GLuint ApiGLES::CreateBuffer(GLsizeiptr size, const void* data, GLenum usage)
{
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    BindBuffer(buffer);
    gl.glBufferData(m_Translate.BufferTarget(m_UploadTarget), size, data, usage);
    return buffer;
}

void ApiGLES::BufferData(GLuint buffer, GLsizeiptr size, const void* data, GLenum usage)
{
    BindBuffer(buffer);
    gl.glBufferData(m_Translate.BufferTarget(m_UploadTarget), size, data, usage);
}

// Writes into storage that already exists, so the range must lie within the size last given to
// CreateBuffer or BufferData. BufferData replaces the storage instead.
void ApiGLES::BufferSubData(GLuint buffer, GLintptr offset, GLsizeiptr size, const void* data)
{
    BindBuffer(buffer);
    gl.glBufferSubData(m_Translate.BufferTarget(m_UploadTarget), offset, size, data);
}

// Returns null if the context has no such function, so callers need another way to upload. The
// buffer has to be unmapped before GL may draw from it in the normal way.
void* ApiGLES::MapBufferRange(GLuint buffer, GLintptr offset, GLsizeiptr size, GLbitfield access)
{
    if (gl.glMapBufferRange == nullptr)
        return nullptr;
    BindBuffer(buffer);
    return gl.glMapBufferRange(m_Translate.BufferTarget(m_UploadTarget), offset, size, access);
}

void ApiGLES::UnmapBuffer(GLuint buffer)
{
    if (gl.glUnmapBuffer == nullptr)
        return;
    BindBuffer(buffer);
    gl.glUnmapBuffer(m_Translate.BufferTarget(m_UploadTarget));
}

// The offset counts from the start of the mapped range, not of the buffer: with a mapping that
// begins at byte 256, offset 0 flushes from byte 256. GL accepts this just for mappings made with
// the explicit flush bit.
void ApiGLES::FlushMappedBufferRange(GLuint buffer, GLintptr offset, GLsizeiptr size)
{
    if (gl.glFlushMappedBufferRange == nullptr)
        return;
    BindBuffer(buffer);
    gl.glFlushMappedBufferRange(m_Translate.BufferTarget(m_UploadTarget), offset, size);
}

void ApiGLES::CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size)
{
    if (gl.glCopyBufferSubData == nullptr)
        return;
    // Source and destination need two different binding points. The destination uses the upload
    // target, and the source uses the copy-read target, which m_UploadTarget is not set to in this
    // class.
    BindBuffer(destination);
    BindPlainBuffer(kBufferTargetCopyRead, source);
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, m_Translate.BufferTarget(m_UploadTarget), sourceOffset, destinationOffset, size);
}

// Clears one binding point if it holds the dying buffer. If the old name stayed in the record, a
// new buffer that received the same name would seem bound already, and BindPlainBuffer would skip
// the call.
void ApiGLES::UnbindDeletedBuffer(BufferTargetGLES target, GLuint buffer)
{
    if (m_BufferBindings[target] != buffer)
        return;
    gl.glBindBuffer(m_Translate.BufferTarget(target), 0);
    m_BufferBindings[target] = 0;
    // The draw code's vertex setup may still count on the old index buffer, so it is told through
    // the shared flags to set it up again.
    if (target == kBufferTargetElementArray && m_VertexSetupDirty != nullptr)
        *m_VertexSetupDirty |= kVertexSetupElementArrayDirtyBits;
}

// Removes the name from each place the class remembers it, and then frees it. Anyone adding a new
// cache of buffer names must clear it here too. Zero and names that were already deleted are
// ignored.
void ApiGLES::DeleteBuffer(GLuint& buffer)
{
    if (buffer == 0 || buffer == kDeletedNameGLES)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    UnbindDeletedBuffer(kBufferTargetArray, buffer);
    UnbindDeletedBuffer(kBufferTargetElementArray, buffer);
    UnbindDeletedBuffer(kBufferTargetPixelPack, buffer);
    UnbindDeletedBuffer(kBufferTargetPixelUnpack, buffer);
    // GL detaches the buffer only from the bound vertex array; another one that names it keeps the
    // dead object, which a new buffer of the same name must not be mistaken for.
    for (auto& [vertexArray, elementArray] : m_ElementArrayBindings)
    {
        if (elementArray == buffer)
            elementArray = kDeletedNameGLES;
    }
    // The capability checks keep targets that the context does not know from being used in a GL
    // call.
    if (caps.gles.hasQueryBufferObject)
        UnbindDeletedBuffer(kBufferTargetQuery, buffer);
    if (caps.gles.hasIndirectParameters)
        UnbindDeletedBuffer(kBufferTargetParameter, buffer);
    if (caps.gles.hasCopyBuffer)
    {
        UnbindDeletedBuffer(kBufferTargetCopyRead, buffer);
        UnbindDeletedBuffer(kBufferTargetCopyWrite, buffer);
    }
    if (caps.hasCompute)
        UnbindDeletedBuffer(kBufferTargetDispatchIndirect, buffer);
    if (caps.gles.hasDrawIndirect)
        UnbindDeletedBuffer(kBufferTargetDrawIndirect, buffer);

    struct IndexedSlots
    {
        BufferTargetGLES target;
        GLuint* slots;
        int count;
    };
    // Pairs each indexed target with its own cache array and length, so one loop can clear all
    // four kinds of slots.
    const IndexedSlots indexed[] = {
        {kBufferTargetUniform, m_UniformBuffers, kUniformBufferSlots},
        {kBufferTargetTransformFeedback, m_TransformFeedbackBuffers, kTransformFeedbackSlots},
        {kBufferTargetShaderStorage, m_ShaderStorageBuffers, kShaderStorageSlots},
        {kBufferTargetAtomicCounter, m_AtomicCounterBuffers, kAtomicCounterSlots}};
    for (const IndexedSlots& set : indexed)
    {
        for (int slot = 0; slot < set.count; ++slot)
        {
            // A slot receives a buffer name in BindIndexedBuffer, after the check that
            // glBindBufferBase exists, so the call below is not reached for a kind that was not
            // available.
            if (set.slots[slot] != buffer)
                continue;
            gl.glBindBufferBase(m_Translate.BufferTarget(set.target), GLuint(slot), 0);
            set.slots[slot] = 0;
        }
    }
    // A new buffer given the same name must still get its attribute pointers set up.
    for (VertexAttribCache& attrib : m_VertexAttribs)
    {
        if (attrib.buffer == buffer)
            attrib = kUnsetVertexAttrib;
    }
    gl.glDeleteBuffers(1, &buffer);
    buffer = kDeletedNameGLES;
}

// Shared path for the single-binding targets. The record is written even with caching off, so
// later comparisons start from the true state.
void ApiGLES::BindPlainBuffer(BufferTargetGLES target, GLuint buffer)
{
    if (m_Caching && m_BufferBindings[target] == buffer)
        return;
    m_BufferBindings[target] = buffer;
    gl.glBindBuffer(m_Translate.BufferTarget(target), buffer);
}

void ApiGLES::BindBuffer(GLuint buffer)
{
    BindPlainBuffer(m_UploadTarget, buffer);
}

// Repeats the cache test of BindPlainBuffer so that the dirty flags are raised just when a bind is
// really made. A repeated bind then does not cost a new vertex setup.
void ApiGLES::BindElementArrayBuffer(GLuint buffer)
{
    if (m_Caching && m_BufferBindings[kBufferTargetElementArray] == buffer)
        return;
    BindPlainBuffer(kBufferTargetElementArray, buffer);
    if (m_VertexSetupDirty != nullptr)
        *m_VertexSetupDirty |= kVertexSetupElementArrayDirtyBits;
}

void ApiGLES::BindPixelPackBuffer(GLuint buffer)
{
    BindPlainBuffer(kBufferTargetPixelPack, buffer);
}

void ApiGLES::BindPixelUnpackBuffer(GLuint buffer)
{
    BindPlainBuffer(kBufferTargetPixelUnpack, buffer);
}

void ApiGLES::ActivateTextureUnit(int unit)
{
    if (m_Caching && m_ActiveTextureUnit == GLuint(unit))
        return;
    gl.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    m_ActiveTextureUnit = GLuint(unit);
}

// The cache keeps one texture per unit along with the target it was bound to, which DeleteTexture
// needs later to unbind it from the right one.
void ApiGLES::BindTextureToActiveUnit(GLuint texture, int dimension)
{
    const GLenum target = m_Translate.TextureTarget(dimension);
    // Before the default state the active unit is unknown, and so is the record to keep.
    if (m_ActiveTextureUnit >= GLuint(kTextureUnitCount))
    {
        gl.glBindTexture(target, texture);
        return;
    }
    TextureUnitCache& unit = m_TextureUnits[m_ActiveTextureUnit];
    if (m_Caching && unit.texture == texture)
        return;
    gl.glBindTexture(target, texture);
    unit.texture = texture;
    unit.target = target;
}

void ApiGLES::BindTexture(int unit, GLuint texture, int dimension)
{
    ActivateTextureUnit(unit);
    BindTextureToActiveUnit(texture, dimension);
}

// Reserves a name and nothing more. In GL the first bind decides what kind of texture it is, so
// the argument is not needed here.
GLuint ApiGLES::GenTexture(int)
{
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    return texture;
}

// A texture may be bound to several units at once, so the units are searched one by one and each
// match is unbound through the target recorded for it.
void ApiGLES::DeleteTexture(GLuint& texture)
{
    if (texture == 0 || texture == kDeletedNameGLES)
        return;
    const GLuint previousUnit = m_ActiveTextureUnit;
    for (int unit = 0; unit < kTextureUnitCount; ++unit)
    {
        TextureUnitCache& cached = m_TextureUnits[unit];
        if (cached.texture != texture)
            continue;
        ActivateTextureUnit(unit);
        gl.glBindTexture(cached.target, 0);
        cached.texture = 0;
    }
    // The loop may have switched units, and callers that bind to the active unit expect it
    // unchanged. An unknown unit is not restored, as it has no valid index.
    if (previousUnit != kDeletedNameGLES)
        ActivateTextureUnit(int(previousUnit));
    gl.glDeleteTextures(1, &texture);
    texture = kDeletedNameGLES;
}

void ApiGLES::BindDrawIndirectBuffer(GLuint buffer)
{
    BindPlainBuffer(kBufferTargetDrawIndirect, buffer);
}

// Common path for the four indexed buffer kinds, with the caller passing the matching array and
// its length. A slot outside the array is reported and not bound, because writing its record would
// run past the end. Slot 0 is valid; slotCount itself is not.
void ApiGLES::BindIndexedBuffer(BufferTargetGLES target, GLuint* slots, int slotCount, int slot, GLuint buffer)
{
    if (slot < 0 || slot >= slotCount)
    {
        ErrorStringMsg("OpenGL ES: buffer binding slot %d is outside the %d cached slots", slot, slotCount);
        return;
    }
    if (gl.glBindBufferBase == nullptr || (m_Caching && slots[slot] == buffer))
        return;
    slots[slot] = buffer;
    gl.glBindBufferBase(m_Translate.BufferTarget(target), GLuint(slot), buffer);
}

void ApiGLES::BindUniformBuffer(int slot, GLuint buffer)
{
    BindIndexedBuffer(kBufferTargetUniform, m_UniformBuffers, kUniformBufferSlots, slot, buffer);
}

void ApiGLES::BindTransformFeedbackBuffer(int slot, GLuint buffer)
{
    BindIndexedBuffer(kBufferTargetTransformFeedback, m_TransformFeedbackBuffers, kTransformFeedbackSlots, slot, buffer);
}

void ApiGLES::BindShaderStorageBuffer(int slot, GLuint buffer)
{
    BindIndexedBuffer(kBufferTargetShaderStorage, m_ShaderStorageBuffers, kShaderStorageSlots, slot, buffer);
}

void ApiGLES::BindAtomicCounterBuffer(int slot, GLuint buffer)
{
    BindIndexedBuffer(kBufferTargetAtomicCounter, m_AtomicCounterBuffers, kAtomicCounterSlots, slot, buffer);
}

// Answers from the cache without asking GL. The result is kDeletedNameGLES when the slot is out of
// range, the target is not an indexed one or the binding is not yet known, whereas 0 means that
// nothing is bound.
GLuint ApiGLES::GetIndexedBufferBinding(BufferTargetGLES target, int slot) const
{
    switch (target)
    {
        case kBufferTargetUniform:
            return slot >= 0 && slot < kUniformBufferSlots ? m_UniformBuffers[slot] : kDeletedNameGLES;
        case kBufferTargetTransformFeedback:
            return slot >= 0 && slot < kTransformFeedbackSlots ? m_TransformFeedbackBuffers[slot] : kDeletedNameGLES;
        case kBufferTargetShaderStorage:
            return slot >= 0 && slot < kShaderStorageSlots ? m_ShaderStorageBuffers[slot] : kDeletedNameGLES;
        case kBufferTargetAtomicCounter:
            return slot >= 0 && slot < kAtomicCounterSlots ? m_AtomicCounterBuffers[slot] : kDeletedNameGLES;
        default:
            return kDeletedNameGLES;
    }
}

// Does nothing where tessellation functions are missing. The record starts at -1, which no real
// count equals, so the first call gets through.
void ApiGLES::SetPatchVertices(int count)
{
    if (gl.glPatchParameteri == nullptr)
        return;
    if (m_Caching && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

void ApiGLES::ObjectLabel(ObjectLabelKindGLES kind, GLuint name, const char* text)
{
    if (!GetGraphicsCaps().gles.hasDebugLabel || gl.glLabelObjectEXT == nullptr)
        return;
    // In this extension a length of 0 means that the text ends at its null character.
    gl.glLabelObjectEXT(m_Translate.ObjectLabelIdentifier(kind), name, 0, text);
}

std::string ApiGLES::GetObjectLabel(ObjectLabelKindGLES kind, GLuint name)
{
    if (!GetGraphicsCaps().gles.hasDebugLabel || gl.glGetObjectLabelEXT == nullptr)
        return std::string();
    char label[256] = {};
    GLsizei length = 0;
    gl.glGetObjectLabelEXT(m_Translate.ObjectLabelIdentifier(kind), name, GLsizei(sizeof(label)), &length, label);
    // The reported length is limited to the buffer: a value of 300 becomes 255 and a negative one
    // becomes 0, so the string cannot read beyond label.
    return std::string(label, size_t(std::clamp<GLsizei>(length, 0, GLsizei(sizeof(label) - 1))));
}

// Brings the context and the shadow together, and can be run again when the context has changed or
// other code has altered its state. The order matters: caching is off throughout, unknown records
// are set before the binds, and the vertex array comes before the attributes. Pass 0 as
// defaultVertexArray where the context's own one is to be used.
void ApiGLES::InitDefaultState(GLuint defaultVertexArray)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool desktop = IsGfxLevelCore(m_Level);

    m_PlatformContext = CurrentPlatform().getCurrentContext();
    // With caching off, the calls below reach the driver even when the old record already says the
    // state is set. That record may describe another context.
    m_Caching = false;
    // A capability this layer turned on that the sequence below does not reset
    // (alpha to coverage, rasterizer discard, ...) would stay on in GL while the
    // cleared mask claims it off, and a later Disable would be skipped.
    const uint64_t resetBelow = (uint64_t(1) << kCapDepthTest) | (uint64_t(1) << kCapBlend) |
                                (uint64_t(1) << kCapStencilTest) | (uint64_t(1) << kCapAlphaTest) | (uint64_t(1) << kCapPolygonOffsetFill) |
                                (uint64_t(1) << kCapScissorTest) | (uint64_t(1) << kCapDither) | (uint64_t(1) << kCapMultisample) |
                                (uint64_t(1) << kCapTextureCubeMapSeamless) | (uint64_t(1) << kCapCullFace);
    // Keeps the capabilities that are on and have no reset further down. If bits 1 and 6 are on
    // and bit 1 is reset below, just bit 6 is left for the loop.
    const uint64_t leftOn = m_EnabledCaps & ~resetBelow;
    for (int cap = 0; cap < kCapabilityCountGLES; ++cap)
    {
        if ((leftOn >> cap) & 1)
            Disable(CapabilityGLES(cap));
    }
    m_EnabledCaps = 0;

    Disable(kCapDepthTest);
    Disable(kCapBlend);
    Disable(kCapStencilTest);
    if (caps.gles.hasAlphaTestQCOM)
        Disable(kCapAlphaTest);
    Disable(kCapPolygonOffsetFill);
    Disable(kCapScissorTest);
    Enable(kCapDither);
    if (desktop)
        Enable(kCapMultisample);
    if (caps.gles.hasSeamlessCubemap)
        Enable(kCapTextureCubeMapSeamless);

    gl.glDepthFunc(GL_NEVER);
    gl.glDepthMask(GL_FALSE);
    gl.glColorMask(1, 1, 1, 1);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GLenum(GL_FRONT), GLenum(GL_BACK)})
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(255);
    m_StencilState = nullptr;

    enum
    {
        kCullBack = 2
    };
    gl.glCullFace(GL_BACK);
    // Recorded by hand because glCullFace is called directly here. The two have to stay in step,
    // or a later change of cull mode could be skipped.
    m_CullMode = kCullBack;
    Enable(kCapCullFace);
    gl.glFrontFace(GL_CW);
    if (caps.gles.hasPolygonMode && gl.glPolygonMode != nullptr)
    {
        gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        m_Wireframe = 0;
    }

    // Keeps the unit loops inside m_TextureUnits and gives at least one unit: a probed value of 0
    // becomes 1, and one above kTextureUnitCount is cut to it.
    const int textureUnits = std::clamp(caps.maxTextureImageUnits, 1, int(kTextureUnitCount));
    // Samplers are marked unknown on all units first, so a unit the loop below does not reach
    // keeps no record from an earlier context.
    for (TextureUnitCache& unit : m_TextureUnits)
        unit.sampler = kDeletedNameGLES;
    if (caps.gles.hasSamplerObjects)
    {
        for (int unit = 0; unit < textureUnits; ++unit)
        {
            gl.glBindSampler(GLuint(unit), 0);
            m_TextureUnits[unit].sampler = 0;
        }
    }

    std::fill(std::begin(m_BufferBindings), std::end(m_BufferBindings), kDeletedNameGLES);
    // Also raises the vertex setup flags if a listener is set, so the index buffer is set up again
    // after the reset.
    BindElementArrayBuffer(0);
    BindPlainBuffer(kBufferTargetArray, 0);
    if (caps.gles.hasQueryBufferObject)
        BindPlainBuffer(kBufferTargetQuery, 0);
    if (caps.gles.hasIndirectParameters)
        BindPlainBuffer(kBufferTargetParameter, 0);
    if (caps.gles.hasDrawIndirect)
        BindPlainBuffer(kBufferTargetDrawIndirect, 0);
    if (caps.gles.hasCopyBuffer)
    {
        BindPlainBuffer(kBufferTargetCopyRead, 0);
        BindPlainBuffer(kBufferTargetCopyWrite, 0);
    }
    if (caps.gles.hasUniformBuffers)
    {
        // The smaller of the driver's limit and the cache size is used: going past the first is a
        // GL error, and going past the second is rejected by BindIndexedBuffer.
        for (int slot = 0; slot < std::min<int>(caps.gles.maxUniformBufferBindings, kUniformBufferSlots); ++slot)
            BindUniformBuffer(slot, 0);
    }
    if (caps.hasTransformFeedback)
    {
        for (int slot = 0; slot < std::min<int>(caps.gles.maxTransformFeedbackBuffers, kTransformFeedbackSlots); ++slot)
            BindTransformFeedbackBuffer(slot, 0);
    }
    if (caps.hasCompute)
    {
        for (int slot = 0; slot < std::min<int>(caps.gles.maxShaderStorageBufferBindings, kShaderStorageSlots); ++slot)
            BindShaderStorageBuffer(slot, 0);
        for (int slot = 0; slot < std::min<int>(caps.gles.maxAtomicCounterBufferBindings, kAtomicCounterSlots); ++slot)
            BindAtomicCounterBuffer(slot, 0);
        BindPlainBuffer(kBufferTargetDispatchIndirect, 0);
    }
    // GL's value is not changed here, so it is marked unknown and the next SetPatchVertices is
    // sent to the driver.
    m_PatchVertices = -1;

    gl.glUseProgram(0);
    m_Program = 0;
    m_ProgramPatches = false;

    m_ActiveTextureUnit = kDeletedNameGLES;
    // Counts down so that unit 0 is the last one made active, which is what m_ActiveTextureUnit =
    // 0 after the loop states. Counting up would need one more glActiveTexture call.
    for (int unit = textureUnits - 1; unit >= 0; --unit)
    {
        gl.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        m_TextureUnits[unit].texture = 0;
        m_TextureUnits[unit].target = GL_TEXTURE_2D;
    }
    m_ActiveTextureUnit = 0;

    // Rows of uploaded pixels are read without padding. GL starts with 4, where a row of three RGB
    // bytes-per-channel pixels, 9 bytes long, would be taken as 12.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // BindFramebuffer compares its record even with caching off, so clearing m_Caching is not
    // enough. Without these two lines a leftover 0 would make the binds below do nothing.
    m_Framebuffers[kFramebufferDraw] = kDeletedNameGLES;
    m_Framebuffers[kFramebufferRead] = kDeletedNameGLES;
    BindFramebuffer(kFramebufferDraw, 0);
    BindFramebuffer(kFramebufferRead, 0);

    // Vertex arrays belong to the context: none of the old records apply.
    m_ElementArrayBindings.clear();
    m_DefaultVertexArray = defaultVertexArray;
    m_VertexArray = kDeletedNameGLES;
    if (caps.gles.hasVertexArrayObject)
    {
        gl.glBindVertexArray(defaultVertexArray);
        m_VertexArray = defaultVertexArray;
        // The element-array binding set above belonged to the vertex array bound before.
        m_BufferBindings[kBufferTargetElementArray] = kDeletedNameGLES;
    }

    // Comes after the vertex array bind because the enabled flags are part of the bound vertex
    // array. Disabling them earlier would have changed whichever array was bound before.
    m_EnabledVertexAttribs = 0;
    std::fill(std::begin(m_VertexAttribs), std::end(m_VertexAttribs), kUnsetVertexAttrib);
    for (int i = 0; i < std::min<int>(caps.gles.maxVertexAttribs, kVertexAttribCount); ++i)
        gl.glDisableVertexAttribArray(GLuint(i));

    // Must stay last: from here on the setters trust the records, which match GL only after the
    // steps above have run.
    m_Caching = true;
}
