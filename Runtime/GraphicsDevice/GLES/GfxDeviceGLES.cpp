/*
 * Turns the engine's device calls into GL calls for one context. Render states are interned, so a
 * state is known by its pointer, and setting one sends GL just what differs from the current one.
 * Matrices, fixed-function values and render targets are recorded when set; BeforeDrawCall then
 * binds the target, fills the built-in vectors and uploads the matrices. Init has to succeed
 * before states are set, and InvalidateState brings records and GL back in line when the GL state
 * can no longer be relied on. BeginFrame and EndFrame enclose a frame, and PresentFrame hands it
 * to the shell.
 */
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/FixedFunctionProgramGLES.h"
#include "Runtime/GraphicsDevice/GLES/ProgramBinaryCacheGLES.h"
#include "Runtime/GraphicsDevice/GLES/TransformFeedbackSkinningGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
// Reads the first four bytes of the descriptor as one number, so that they can be compared in one
// go. memcpy does this without breaking the aliasing rules.
uint32_t DescriptorWord(const GfxBlendState& state)
{
    uint32_t word;
    memcpy(&word, &state, sizeof(word));
    return word;
}

// Inserting an equal object gives back the one already in the set, so equal descriptors share one
// address. The Apply and Set methods rely on this when they compare states by pointer.
template<class Set, class Object>
const Object* Intern(Set& set, const Object& object)
{
    return &*set.insert(object).first;
}

int RendererForLevel(int level)
{
    if (level == kGfxLevelES2)
        return kGfxRendererOpenGLES20;
    if (IsGfxLevelES3x(level))
        return kGfxRendererOpenGLES3x;
    return kGfxRendererOpenGLCore;
}
}

GfxDeviceGLES* CreateGfxDeviceGLES(GfxDeviceLevelGL level)
{
    // kGfxLevelESLast leaves the choice to the shell. Its answers 2 to 5 become the level one
    // lower, so 3 gives GfxDeviceLevelGL(2); another answer keeps kGfxLevelESLast.
    if (level == kGfxLevelESLast)
    {
        const int api = GetGfxShellInterface().getSelectedRenderingAPI();
        level = api >= 2 && api <= 5 ? GfxDeviceLevelGL(api - 1) : kGfxLevelESLast;
    }
    const GfxDeviceLevelGL type = IsGfxLevelES(level) ? kGfxLevelESLast : kGfxLevelCoreLast;
    GfxDeviceGLES* device = ZOLVA_NEW(GfxDeviceGLES, kMemGfxDevice)();
    // A device that fails half-way is destroyed like a finished one, so the destructor has to cope
    // with members that Init never reached.
    if (!device->Init(level, type))
    {
        ZOLVA_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

// The state pointers stay null until Init has created the defaults. The Apply methods read the old
// state through them, so no state can be set before that. Both dirty masks start full, which makes
// the first draw compute and send its matrices.
GfxDeviceGLES::GfxDeviceGLES()
    : m_Framebuffers(*this),
      m_CurrentBlend(nullptr),
      m_CurrentDepth(nullptr),
      m_CurrentStencil(nullptr),
      m_CurrentRaster(nullptr),
      m_RequestedRaster(nullptr),
      m_DefaultDepth(nullptr),
      m_NoColorBlend(nullptr),
      m_DefaultBlend(nullptr),
      m_DefaultStencil(nullptr),
      m_DefaultRaster(nullptr),
      m_StencilRef(0),
      m_AlphaRef(0.0f),
      m_InvertCulling(false),
      m_ScissorEnabled(false),
      m_TransformDirty(kWorldDirty | kViewDirty | kProjectionDirty),
      m_MatrixUploadDirty(kWorldDirty | kViewDirty | kProjectionDirty),
      m_CurrentProgram(nullptr),
      m_CurrentParams(nullptr),
      m_ActiveUnit(-1),
      m_UnitsUsed(0),
      m_Samplers{0, 0, 0, 0},
      m_VertexSetupDirty(0)
{
    memset(m_Viewport, 0, sizeof(m_Viewport));
    memset(m_ScissorRect, 0, sizeof(m_ScissorRect));
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    // The shell's copy program holds this device's state objects and GL names.
    GetGfxShellInterface().releaseBlitShaderGLES(*this);
    EndGeometryJobs();
    ReleaseHelperBuffers();
    ReleaseDynamicVBO();
    m_VertexDeclarations.Clear();
    ReleaseComputeBuffers();
    ReleaseTextureRecords();
    // The buffer pool and the generated programs are reached through global functions, so they are
    // cleared only while this device's API is the active one.
    if (GetActiveApiGLES() == &m_Api)
    {
        for (GLuint& sampler : m_Samplers)
        {
            if (sampler != 0)
                m_Api.DeleteSampler(sampler);
        }
        // Pooled GL buffers and generated programs belong to this device's context; they
        // cannot outlive it.
        GetBufferManagerGLES().Clear();
        FixedFunctionCachesClear(m_Api);
        ReleaseTFSkinningGLES(*this);
        m_ConstantBuffers.Clear(m_Api);
        m_Context.reset();
    }
}

bool GfxDeviceGLES::Init(GfxDeviceLevelGL level, GfxDeviceLevelGL type)
{
    // The context comes first, since the steps below talk to GL. ES 2 asks for a version 2 context
    // and the other levels for version 3.
    if (!GetGfxShellInterface().createContextGLES(level == kGfxLevelES2 ? 2 : 3))
    {
        ErrorString("OpenGL ES: the shell has no graphics context for the device");
        return false;
    }
    // The two Last values are not taken as concrete levels; with them the renderer follows from
    // the requested level instead.
    const bool concreteType = type != kGfxLevelESLast && type != kGfxLevelCoreLast;
    m_Renderer = RendererForLevel(concreteType ? type : level);
    m_Context = std::make_unique<GfxContextGLES>(m_Api, level, type);
    if (!m_Api.Init(level, type))
        return false;
    GetGraphicsCaps().gles.hasProgramBinaryCache = InitProgramBinaryCacheGLES(m_Api);
    CreateTextureIdMap();
    m_Api.SetVertexSetupDirtyFlags(&m_VertexSetupDirty);

    const int deviceLevel = m_Api.GetDeviceLevel();
    const int version = m_Api.GetDriverVersion();
    // Makes the first context state, which becomes the master. The default state objects do not
    // exist yet, so the current pointers are still null after this and get their values from
    // ResetDefaultStateObjects further down.
    RestoreDefaultState(GfxContextGLES::kMasterContextKey);
    // The driver version holds major times ten plus minor: 31 prints as 3.1.
    ConsolePrintf("OPENGL LOG: Creating OpenGL%s%d.%d graphics device\n", IsGfxLevelES(deviceLevel) ? " ES " : " ",
                  version / 10, version % 10);

    // The defaults go through the same interning calls as other states, so a caller asking for an
    // equal state gets the same pointer and causes no GL call. The default depth state neither
    // tests nor writes.
    GfxDepthState defaultDepth;
    defaultDepth.depthWrite = false;
    defaultDepth.depthFunc = kFuncDisabled;
    m_DefaultDepth = static_cast<const DeviceDepthStateGLES*>(CreateDepthState(defaultDepth));
    GfxBlendState noColor;
    noColor.renderTargetWriteMask = 0;
    m_NoColorBlend = static_cast<const DeviceBlendStateGLES*>(CreateBlendState(noColor));
    m_DefaultBlend = static_cast<const DeviceBlendStateGLES*>(CreateBlendState(GfxBlendState()));
    m_DefaultStencil = static_cast<const DeviceStencilStateGLES*>(CreateStencilState(GfxStencilState()));
    m_DefaultRaster = static_cast<const DeviceRasterStateGLES*>(CreateRasterState(GfxRasterState()));
    ResetDefaultStateObjects();
    ClearRandomWriteTargets();
    m_Compute.barriers.Reset();

    // Starts the records and GL from the same point now that the default objects exist, because
    // later calls send differences only.
    InvalidateState();
    m_UsesOpenGLConventions = true;
    m_UsesHalfTexelOffset = false;
    SetGlobalDepthBias(0.0f, 0.0f);
    m_Initialised = true;
    return true;
}

// Changes the records without sending anything, so GL has to be in the matching state already.
// InvalidateState and RestoreDefaultState therefore reset the GL cache first.
void GfxDeviceGLES::ResetDefaultStateObjects()
{
    m_CurrentBlend = m_DefaultBlend;
    m_CurrentDepth = m_DefaultDepth;
    m_CurrentStencil = m_DefaultStencil;
    m_CurrentRaster = m_DefaultRaster;
    m_RequestedRaster = m_DefaultRaster;
    m_StencilRef = 0;
    m_AlphaRef = 0.0f;
}

void GfxDeviceGLES::ResetFixedFunctionParams()
{
    Vector4f* vectors = m_BuiltinParamValues.vectors;
    const Vector4f one(1.0f, 1.0f, 1.0f, 1.0f);
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    // Relies on the emission to specular constants following one another in the enum.
    // BeforeDrawCall overwrites these vectors with the material while lighting is on.
    for (int i = kShaderVecFFMatEmission; i <= kShaderVecFFMatSpecular; ++i)
        vectors[i] = one;
    vectors[kShaderVecFFMatShininess] = one;
    vectors[kShaderVecFFAlphaTestRef] = zero;
    vectors[kShaderVecFFFogColor] = zero;
    vectors[kShaderVecFFFogParams] = zero;
    vectors[kShaderVecFFColor] = one;
    for (int stage = 0; stage < 4; ++stage)
    {
        vectors[kShaderVecFFTextureEnvColor0 + stage] = zero;
        vectors[kShaderVecFFTextureST0 + stage] = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}

// The GL cache is reset before the state pointers go back to the defaults, so that both describe
// the same state. Clearing m_CurrentProgram makes the next SetShadersThreadable bind its program
// even if it is the same one as before.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_TransformDirty = kWorldDirty | kViewDirty | kProjectionDirty;
    m_MatrixUploadDirty = m_TransformDirty;
    m_CurrentProgram = nullptr;
    m_CurrentParams = nullptr;
    // MakeCurrent resets the GL cache itself, so the other branch does that step alone for a
    // context already selected. None is selected after ReleaseContexts.
    if (m_Context->GetCurrent() == nullptr)
        m_Context->MakeCurrent(GfxContextGLES::kMasterContextKey);
    else
        m_Api.InitDefaultState(m_Context->GetCurrent()->defaultVertexArray);
    ResetDefaultStateObjects();
    ResetTextureUnits();
    m_Framebuffers.ResetState();
    m_FixedFunction = FixedFunctionState();
    // Sends the winding that follows from the two culling flags as they now stand.
    ApplyFrontFace();
    ResetFixedFunctionParams();
}

// The two flags cancel out: with both off or both on the front face is GL_CW, with just one on it
// is GL_CCW.
void GfxDeviceGLES::ApplyFrontFace()
{
    m_Api.gl.glFrontFace(m_UserBackfaceMode == m_InvertCulling ? GL_CW : GL_CCW);
}

// Render state objects.

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    return Intern(m_BlendStates, ConvertBlendStateGLES(state));
}

const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return Intern(m_DepthStates, ConvertDepthStateGLES(state));
}

const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return Intern(m_StencilStates, ConvertStencilStateGLES(state));
}

const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    DeviceRasterStateGLES object;
    object.sourceState = state;
    return Intern(m_RasterStates, object);
}

// Null stands for the current state, here and in the four helpers below. The descriptor is copied,
// changed and interned, so the shared original stays untouched and asking twice for the same
// variant gives the same pointer.
const DeviceBlendStateGLES* GfxDeviceGLES::BlendStateWithWriteMask(const DeviceBlendStateGLES* state, uint8_t mask)
{
    state = state != nullptr ? state : m_CurrentBlend;
    if (state->sourceState.renderTargetWriteMask == mask)
        return state;
    GfxBlendState descriptor = state->sourceState;
    descriptor.renderTargetWriteMask = mask;
    return static_cast<const DeviceBlendStateGLES*>(CreateBlendState(descriptor));
}

const DeviceBlendStateGLES* GfxDeviceGLES::BlendStateWithAlphaTest(const DeviceBlendStateGLES* state, int alphaTest)
{
    state = state != nullptr ? state : m_CurrentBlend;
    if (state->sourceState.alphaTest == alphaTest)
        return state;
    GfxBlendState descriptor = state->sourceState;
    descriptor.alphaTest = int8_t(alphaTest);
    return static_cast<const DeviceBlendStateGLES*>(CreateBlendState(descriptor));
}

const DeviceDepthStateGLES* GfxDeviceGLES::DepthStateWithWrite(const DeviceDepthStateGLES* state, bool write)
{
    state = state != nullptr ? state : m_CurrentDepth;
    if (state->sourceState.depthWrite == write)
        return state;
    GfxDepthState descriptor = state->sourceState;
    descriptor.depthWrite = write;
    return static_cast<const DeviceDepthStateGLES*>(CreateDepthState(descriptor));
}

const DeviceStencilStateGLES* GfxDeviceGLES::StencilStateWithWriteMask(const DeviceStencilStateGLES* state,
                                                                       uint8_t mask)
{
    state = state != nullptr ? state : m_CurrentStencil;
    if (state->sourceState.writeMask == mask)
        return state;
    GfxStencilState descriptor = state->sourceState;
    descriptor.writeMask = mask;
    return static_cast<const DeviceStencilStateGLES*>(CreateStencilState(descriptor));
}

const DeviceRasterStateGLES* GfxDeviceGLES::RasterStateWithBias(const DeviceRasterStateGLES* state, int bias,
                                                                float slopeBias)
{
    state = state != nullptr ? state : m_CurrentRaster;
    if (state->sourceState.depthBias == bias && state->sourceState.slopeScaledDepthBias == slopeBias)
        return state;
    GfxRasterState descriptor = state->sourceState;
    descriptor.depthBias = bias;
    descriptor.slopeScaledDepthBias = slopeBias;
    return static_cast<const DeviceRasterStateGLES*>(CreateRasterState(descriptor));
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    const DeviceBlendStateGLES* chosen = static_cast<const DeviceBlendStateGLES*>(state);
    // Looks at the pending set-up, since that is what the next draw will bind; the target
    // therefore has to be set before the state. A surface without storage gets the same state with
    // its colour writes masked off.
    const RenderSurfaceBase* target = m_Framebuffers.GetSetup(FramebufferManagerGLES::kSlotPending).color[0];
    if (target != nullptr && (target->flags & kSurfaceNoStorage))
        chosen = BlendStateWithWriteMask(chosen, 0);
    else if (DescriptorWord(chosen->sourceState) == 0)
    {
        // These states collapse into the shared no-colour state, which saves GL calls when
        // switching between them. The alpha test is carried over, because it can still reject
        // fragments that would write depth or stencil.
        const int alphaTest = chosen->sourceState.alphaTest;
        chosen = alphaTest != 0 ? BlendStateWithAlphaTest(m_NoColorBlend, alphaTest) : m_NoColorBlend;
    }
    ApplyBlendState(chosen, alphaRef);
}

void GfxDeviceGLES::ApplyBlendState(const DeviceBlendStateGLES* state, float alphaRef)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The compare is made in double: 0.01f is slightly below 0.01, so a reference of 0.01f still
    // drops the test, while 0.02f keeps it.
    if (caps.gles.dropWeakAlphaTest && state->sourceState.alphaTest == kFuncGreater && double(alphaRef) <= 0.01)
        state = BlendStateWithAlphaTest(state, kFuncDisabled);
    if (state == m_CurrentBlend && alphaRef == m_AlphaRef)
        return;

    // What is sent below depends on the old state, so the record has to match what GL really
    // holds. A GL call that bypasses it would leave later changes unsent.
    const DeviceBlendStateGLES* old = m_CurrentBlend;
    if (state != old)
    {
        m_CurrentBlend = state;
        const uint8_t mask = state->sourceState.renderTargetWriteMask;
        // Bits 3, 2, 1 and 0 of the mask are red, green, blue and alpha: a mask of 8 writes red
        // alone.
        if (DescriptorWord(state->sourceState) != DescriptorWord(old->sourceState))
            m_Api.gl.glColorMask((mask >> 3) & 1, (mask >> 2) & 1, (mask >> 1) & 1, mask & 1);

        const bool blends = state->Blends();
        const bool oldBlends = old->Blends();
        if (blends)
        {
            // Factors and equations are not sent for a state that does not blend. Switching
            // blending on therefore sends them in full, whatever the old state says.
            const bool factorsDiffer = state->srcFactor != old->srcFactor || state->dstFactor != old->dstFactor ||
                                       state->srcFactorAlpha != old->srcFactorAlpha ||
                                       state->dstFactorAlpha != old->dstFactorAlpha;
            if (!oldBlends)
                m_Api.Enable(kCapBlend);
            if (!oldBlends || factorsDiffer)
                m_Api.gl.glBlendFuncSeparate(state->srcFactor, state->dstFactor, state->srcFactorAlpha,
                                             state->dstFactorAlpha);
            if (!oldBlends || state->colorEquation != old->colorEquation || state->alphaEquation != old->alphaEquation)
            {
                // GL takes the advanced equations only through glBlendEquation, not through the
                // separate form. Equations the driver lacks are not sent, as they would raise a GL
                // error.
                if (state->equationMode & kBlendModeAdvanced)
                {
                    if (caps.hasAdvancedBlend)
                        m_Api.gl.glBlendEquation(state->colorEquation);
                }
                else if (!((state->equationMode & kBlendModeMinMax) && !caps.hasBlendMinMax))
                    m_Api.gl.glBlendEquationSeparate(state->colorEquation, state->alphaEquation);
            }
        }
        else if (oldBlends)
            m_Api.Disable(kCapBlend);
    }

    // m_AlphaRef must still hold the old reference here, which is why it is stored at the very
    // end. Shaders get the reference as a constant from BeforeDrawCall.
    if (caps.gles.hasAlphaTestQCOM && (state->alphaFunc != old->alphaFunc || alphaRef != m_AlphaRef))
    {
        if (state->sourceState.alphaTest != kFuncDisabled)
        {
            m_Api.gl.glAlphaFuncQCOM(state->alphaFunc, alphaRef);
            m_Api.Enable(kCapAlphaTest);
        }
        else
            m_Api.Disable(kCapAlphaTest);
    }
    m_AlphaRef = alphaRef;
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    // Without depth storage the request is replaced by the default, which neither tests nor
    // writes. As with blending, the pending set-up decides.
    const RenderSurfaceBase* depth = m_Framebuffers.GetSetup(FramebufferManagerGLES::kSlotPending).depth;
    if (depth != nullptr && (depth->flags & kSurfaceNoStorage))
        state = m_DefaultDepth;
    ApplyDepthState(static_cast<const DeviceDepthStateGLES*>(state));
}

void GfxDeviceGLES::ApplyDepthState(const DeviceDepthStateGLES* state)
{
    if (state == m_CurrentDepth)
        return;
    const DeviceDepthStateGLES* old = m_CurrentDepth;
    m_CurrentDepth = state;
    // A disabled state sends no function, so coming from one both the switch and the function are
    // set. Between two enabled states the function alone is sent.
    if (state->sourceState.depthFunc != old->sourceState.depthFunc)
    {
        if (state->sourceState.depthFunc != kFuncDisabled)
        {
            if (old->sourceState.depthFunc == kFuncDisabled)
                m_Api.Enable(kCapDepthTest);
            m_Api.gl.glDepthFunc(state->depthFunc);
        }
        else
            m_Api.Disable(kCapDepthTest);
    }
    if (state->sourceState.depthWrite != old->sourceState.depthWrite)
        m_Api.gl.glDepthMask(state->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const DeviceStencilStateGLES* stencil = static_cast<const DeviceStencilStateGLES*>(state);
    // The reference is part of the comparison, since one state object can be used with different
    // references.
    if (stencil == m_CurrentStencil && stencilRef == m_StencilRef)
        return;
    m_CurrentStencil = stencil;
    m_StencilRef = stencilRef;
    m_Api.BindStencilState(stencil, stencilRef);
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    const DeviceRasterStateGLES* raster = static_cast<const DeviceRasterStateGLES*>(state);
    // Kept as asked for, before bias and forced culling are mixed in, so that SetForceCullMode can
    // work out the result anew.
    m_RequestedRaster = raster;
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
    {
        const GfxRasterState& source = raster->sourceState;
        // The sum is cut to a whole number: a state bias of 1 and a global bias of 0.75 give 1.
        // The slope bias keeps its fraction.
        raster = RasterStateWithBias(raster, int(float(source.depthBias) + m_GlobalDepthBias),
                                     source.slopeScaledDepthBias + m_GlobalSlopeDepthBias);
    }
    // -1 means that no cull mode is forced.
    if (m_ForcedCullMode != -1 && raster->sourceState.cullMode != m_ForcedCullMode)
    {
        GfxRasterState descriptor = raster->sourceState;
        descriptor.cullMode = m_ForcedCullMode;
        raster = static_cast<const DeviceRasterStateGLES*>(CreateRasterState(descriptor));
    }
    if (raster == m_CurrentRaster)
        return;
    const DeviceRasterStateGLES* old = m_CurrentRaster;
    m_CurrentRaster = raster;
    const GfxRasterState& now = raster->sourceState;
    const GfxRasterState& before = old->sourceState;
    if (now.cullMode != before.cullMode)
        m_Api.SetCullMode(now.cullMode);
    if (now.slopeScaledDepthBias != before.slopeScaledDepthBias || float(now.depthBias) != float(before.depthBias))
    {
        m_Api.gl.glPolygonOffset(now.slopeScaledDepthBias, float(now.depthBias));
        // Either part being non-zero turns the offset on, so a pure slope bias enables it too.
        if (now.slopeScaledDepthBias != 0.0f || now.depthBias != 0)
            m_Api.Enable(kCapPolygonOffsetFill);
        else
            m_Api.Disable(kCapPolygonOffsetFill);
    }
}

void GfxDeviceGLES::SetForceCullMode(int cullMode)
{
    if (cullMode == m_ForcedCullMode)
        return;
    m_ForcedCullMode = cullMode;
    // The state asked for last, so that lifting the force restores its own cull mode.
    SetRasterState(m_RequestedRaster);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (enable == m_UserBackfaceMode)
        return;
    m_UserBackfaceMode = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetInvertCulling(bool invert)
{
    if (invert == m_InvertCulling)
        return;
    m_InvertCulling = invert;
    ApplyFrontFace();
}

void GfxDeviceGLES::Clear(int flags, const float color[4], float depth, uint32_t stencil)
{
    m_Framebuffers.Clear(flags, color, depth, stencil);
}

// Clears to opaque black, depth 1 and stencil 0. ClearBuffers opens write masks and leaves them
// open, so the three current states are saved first. They are put back with the Apply methods
// because SetBlendState and SetDepthState would choose again by the pending target.
void GfxDeviceGLES::ClearOnLoad(int flags)
{
    const DeviceBlendStateGLES* blend = m_CurrentBlend;
    const DeviceDepthStateGLES* depthState = m_CurrentDepth;
    const DeviceStencilStateGLES* stencilState = m_CurrentStencil;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ClearBuffers(flags, black, 1.0f, 0);
    // The clear happens on the way to a draw, which must keep the state it asked for.
    ApplyBlendState(blend, m_AlphaRef);
    ApplyDepthState(depthState);
    SetStencilState(stencilState, m_StencilRef);
}

// GL clears obey the write masks, so a requested part first gets a state that writes it in full.
// These states stay current after the call: a caller that needs the old ones has to restore them,
// as ClearOnLoad does.
void GfxDeviceGLES::ClearBuffers(int flags, const float color[4], float depth, uint32_t stencil)
{
    GLbitfield bits = 0;
    if (flags & kGfxClearColor)
    {
        ApplyBlendState(BlendStateWithWriteMask(m_CurrentBlend, kColorWriteAll), m_AlphaRef);
        bits |= GL_COLOR_BUFFER_BIT;
        // The extra bit depends on the extension, because glClear rejects a mask holding bits it
        // does not know.
        if (GetGraphicsCaps().gles.hasCoverageSampleNV)
            bits |= 0x8000;
    }
    if (flags & kGfxClearDepth)
    {
        ApplyDepthState(DepthStateWithWrite(m_CurrentDepth, true));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & kGfxClearStencil)
    {
        SetStencilState(StencilStateWithWriteMask(m_CurrentStencil, 255), m_StencilRef);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    m_Api.Clear(bits, color, int(stencil), depth);
}

void GfxDeviceGLES::BlendBarrier()
{
    // A barrier is needed between overlapping advanced-blend draws when the driver does not order
    // them itself. Otherwise the call does nothing.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasAdvancedBlend && !caps.hasAdvancedBlendCoherent && m_Api.gl.glBlendBarrier != nullptr)
        m_Api.gl.glBlendBarrier();
}

void GfxDeviceGLES::SetViewport(const int rect[4])
{
    memcpy(m_Viewport, rect, sizeof(m_Viewport));
    m_Framebuffers.SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const int rect[4])
{
    // The test is switched on with the first rectangle and stays on until DisableScissor, so later
    // rectangles cost no Enable call.
    if (!m_ScissorEnabled)
    {
        m_Api.Enable(kCapScissorTest);
        m_ScissorEnabled = true;
    }
    memcpy(m_ScissorRect, rect, sizeof(m_ScissorRect));
    m_Framebuffers.SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_ScissorEnabled)
        return;
    m_Api.Disable(kCapScissorTest);
    m_ScissorEnabled = false;
}

// Transforms and fixed-function state.

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_TransformDirty |= kWorldDirty;
    m_MatrixUploadDirty |= kWorldDirty;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinParamValues.matrices[kShaderMatView] = matrix;
    m_TransformDirty |= kWorldDirty | kViewDirty;
    m_MatrixUploadDirty |= kWorldDirty | kViewDirty;
    // The product is projection times view, taken with the projection known now.
    // SetProjectionMatrix does not rebuild it, so the projection goes in first.
    Matrix4x4f viewProjection = m_BuiltinParamValues.matrices[kShaderMatProj];
    viewProjection *= matrix;
    m_BuiltinParamValues.matrices[kShaderMatViewProj] = viewProjection;
    // An object's world matrix has to be set after the view, or it is lost here. This is also why
    // the world flag is raised above.
    m_WorldMatrix.SetIdentity();
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_BuiltinParamValues.matrices[kShaderMatProj] = matrix;
    m_TransformDirty |= kProjectionDirty;
    m_MatrixUploadDirty |= kProjectionDirty;
}

// Computed on demand as view times world. Clearing the bits in m_TransformDirty says that the
// product is up to date; m_MatrixUploadDirty is separate and still says that the shader has not
// received it.
const Matrix4x4f& GfxDeviceGLES::GetWorldViewMatrix()
{
    if (m_TransformDirty & (kWorldDirty | kViewDirty))
    {
        m_WorldViewMatrix = m_BuiltinParamValues.matrices[kShaderMatView];
        m_WorldViewMatrix *= m_WorldMatrix;
        m_TransformDirty &= ~uint32_t(kWorldDirty | kViewDirty);
    }
    return m_WorldViewMatrix;
}

void GfxDeviceGLES::SetLighting(bool on, bool separateSpecular, int colorMaterialMode)
{
    m_FixedFunction.lighting = on;
    m_FixedFunction.separateSpecular = separateSpecular;
    m_FixedFunction.colorMaterial = colorMaterialMode;
}

void GfxDeviceGLES::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                const float emissive[4], float shininess)
{
    FixedFunctionState& ff = m_FixedFunction;
    memcpy(ff.ambient, ambient, sizeof(ff.ambient));
    memcpy(ff.diffuse, diffuse, sizeof(ff.diffuse));
    memcpy(ff.specular, specular, sizeof(ff.specular));
    memcpy(ff.emission, emissive, sizeof(ff.emission));
    // Diffuse keeps the caller's alpha; the other three are made opaque.
    ff.ambient[3] = ff.specular[3] = ff.emission[3] = 1.0f;
    // An input from 0 to 1 becomes 0 to 128, so 0.5 gives 64, and 3 is clamped to give 128.
    ff.shininess = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
}

void GfxDeviceGLES::SetColor(const float color[4])
{
    memcpy(m_FixedFunction.color, color, sizeof(m_FixedFunction.color));
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES::EnableFog(const GfxFogParams& fog)
{
    m_FixedFunction.fog = fog;
    m_FogParams = fog;
}

void GfxDeviceGLES::DisableFog()
{
    if (m_FixedFunction.fog.mode > 0)
    {
        m_FixedFunction.fog.mode = 0;
        m_FixedFunction.fog.density = 0.0f;
    }
    m_FogParams.mode = 0;
}

void GfxDeviceGLES::DisableLights(int startIndex)
{
    // Lights from startIndex on are off, so startIndex is also the number left on: 3 leaves lights
    // 0 to 2 and blanks 3 to 7. The count is capped at the driver limit and at 8.
    const int count = std::clamp(startIndex, 0, std::min(GetGraphicsCaps().maxLights, 8));
    m_FixedFunction.lightCount = count;
    for (int i = count; i < 8; ++i)
    {
        // A blanked light gets a black colour, so a shader that still reads it adds nothing to the
        // result.
        m_BuiltinParamValues.vectors[kShaderVecLightPosition0 + i] = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
        m_BuiltinParamValues.vectors[kShaderVecLightColor0 + i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void GfxDeviceGLES::SetLight(int index, const GfxVertexLight& light)
{
    // Indices outside 0 to 7 are ignored. The light count does not change here; DisableLights sets
    // it.
    if (index < 0 || index >= 8)
        return;
    m_FixedFunction.lightTypes[index] = light.type;
    SetupVertexLightParams(index, light);
}

void GfxDeviceGLES::SetAmbient(const float color[4])
{
    m_BuiltinParamValues.vectors[kShaderVecLightModelAmbient] = Vector4f(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES::BeforeDrawCall()
{
    // Comes first, because binding can carry out a clear that was marked for this target, and that
    // has to happen before the draw.
    m_Framebuffers.BindPendingRenderTarget();
    if (m_TransformDirty & (kWorldDirty | kViewDirty))
        GetWorldViewMatrix();

    Vector4f* vectors = m_BuiltinParamValues.vectors;
    const FixedFunctionState& ff = m_FixedFunction;
    auto vector = [](const float v[4]) { return Vector4f(v[0], v[1], v[2], v[3]); };
    if (ff.lighting)
    {
        vectors[kShaderVecFFMatEmission] = vector(ff.emission);
        vectors[kShaderVecFFMatAmbient] = vector(ff.ambient);
        vectors[kShaderVecFFMatDiffuse] = vector(ff.diffuse);
        vectors[kShaderVecFFMatSpecular] = vector(ff.specular);
        vectors[kShaderVecFFMatShininess] = Vector4f(ff.shininess, ff.shininess, ff.shininess, ff.shininess);
        // The fixed-function copy is half the light colour: 1.0 becomes 0.5. The light vectors
        // themselves stay as they are for other shaders.
        for (int i = 0; i < ff.lightCount; ++i)
        {
            const Vector4f& color = vectors[kShaderVecLightColor0 + i];
            vectors[kShaderVecFFLightColor0 + i] =
                Vector4f(color.x * 0.5f, color.y * 0.5f, color.z * 0.5f, color.w * 0.5f);
        }
    }
    if (ff.fog.mode > 0)
    {
        // Mode 1 is linear, and the last two numbers make end * a - distance * a. With start 10
        // and end 30, a is 0.05 and they are -0.05 and 1.5, which gives 1 at distance 10 and 0 at
        // distance 30. A range of nearly zero sets a to 0 instead of dividing by it.
        const float range = ff.fog.end - ff.fog.start;
        const float a = ff.fog.mode == 1 && std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
        const float density = ff.fog.density;
        vectors[kShaderVecFFFogColor] = vector(ff.fog.color);
        vectors[kShaderVecFFFogParams] = ff.fog.mode == 1
                                             ? Vector4f(density * 1.2011224f, density * 1.442695f, -a, ff.fog.end * a)
                                             : Vector4f(density * 1.2011224f, density * 1.442695f, 0.0f, 0.0f);
    }
    vectors[kShaderVecFFAlphaTestRef] = Vector4f(m_AlphaRef, m_AlphaRef, m_AlphaRef, m_AlphaRef);

    GpuProgramParameters* params = m_CurrentParams;
    // With no program set, the fixed-function path supplies the parameters of this draw. It runs
    // after the vectors above have been filled.
    if (m_CurrentProgram == nullptr && ff.active)
        params = PrepareFixedFunctionDraw();
    // Read after the program is settled, since binding a program raises these flags again.
    const uint32_t dirty = m_MatrixUploadDirty;
    if (params != nullptr)
        UploadBuiltinMatrices(*params, dirty);
    // Has to follow the matrix upload, which writes matrices that live in uniform blocks into
    // these buffers.
    m_ConstantBuffers.Upload(m_Api);
    // The projection stays dirty once set: it is sent with every draw.
    m_MatrixUploadDirty &= kProjectionDirty;
    PrepareComputeForDraw();
}

// Relies on m_WorldViewMatrix being up to date, which BeforeDrawCall sees to. A new projection
// alone resends just the combined matrix, while a new world or view also resends the model-view
// family and the normal matrix.
void GfxDeviceGLES::UploadBuiltinMatrices(const GpuProgramParameters& params, uint32_t dirty)
{
    const BuiltinMatrixBinding* bindings = params.GetBuiltinObjectMatrices();
    const Matrix4x4f& modelView = m_WorldViewMatrix;
    const bool worldOrView = (dirty & (kWorldDirty | kViewDirty)) != 0;
    // A matrix inside a uniform block goes into the device buffer of that block, at its offset.
    auto bufferOf = [this, &params](const BuiltinMatrixBinding& binding) {
        for (const GpuProgramParameters::ConstantBuffer& buffer : params.GetConstantBuffers())
        {
            // bufferInfo packs the bind index of the block in the low 16 bits and its size in the
            // high 16: 0x00400002 means index 2 and 64 bytes.
            if (buffer.bindIndex == (binding.bufferInfo & 0xFFFF) && buffer.size == (binding.bufferInfo >> 16))
                return m_ConstantBuffers.FindIndex(buffer.nameIndex, buffer.size, -1);
        }
        return -1;
    };
    auto send = [this, bindings, &bufferOf](int slot, const Matrix4x4f& matrix) {
        const BuiltinMatrixBinding& binding = bindings[slot];
        // A negative index marks a matrix the program does not take. Otherwise the index is an
        // offset inside a block, or a uniform location when bufferInfo is 0.
        if (binding.index < 0)
            return;
        if (binding.bufferInfo != 0)
            m_ConstantBuffers.Write(bufferOf(binding), binding.index, matrix.m_Data, int(sizeof(matrix.m_Data)));
        else
            m_Api.gl.glUniformMatrix4fv(binding.index, 1, GL_FALSE, matrix.m_Data);
    };
    if (dirty != 0)
    {
        Matrix4x4f mvp = m_ProjectionMatrix;
        mvp *= modelView;
        send(kObjectMatrixMVP, mvp);
    }
    if (worldOrView)
    {
        send(kObjectMatrixMV, modelView);
        // Transpose works in place, so it is given a copy; modelView refers to the device's own
        // matrix.
        Matrix4x4f transposed = modelView;
        send(kObjectMatrixTransposeMV, transposed.Transpose());
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(modelView, inverse);
        send(kObjectMatrixInverseTransposeMV, inverse.Transpose());
        const BuiltinMatrixBinding& normal = bindings[kObjectMatrixNormal];
        if (normal.index >= 0)
        {
            Matrix4x4f normalMatrix;
            Matrix4x4f::InvertAffine(modelView, normalMatrix);
            normalMatrix.Transpose();
            // The matrix is stored by columns, so leaving out indices 3, 7 and the last column
            // gives the 3x3 part. The inverse transpose keeps normals at right angles to their
            // surface under uneven scaling.
            const float upper[9] = {normalMatrix[0], normalMatrix[1], normalMatrix[2], normalMatrix[4], normalMatrix[5],
                                    normalMatrix[6], normalMatrix[8], normalMatrix[9], normalMatrix[10]};
            if (normal.bufferInfo == 0)
                m_Api.gl.glUniformMatrix3fv(normal.index, 1, GL_FALSE, upper);
            else
            {
                // A block lays a mat3 out as three columns of four floats.
                const float padded[12] = {upper[0], upper[1], upper[2], 0.0f, upper[3], upper[4],
                                          upper[5], 0.0f, upper[6], upper[7], upper[8], 0.0f};
                m_ConstantBuffers.Write(bufferOf(normal), normal.index, padded, int(sizeof(padded)));
            }
        }
    }
    // A view change gets here too, because SetViewMatrix resets the world matrix and raises its
    // flag.
    if (dirty & kWorldDirty)
    {
        send(kObjectMatrixObjectToWorld, m_WorldMatrix);
        Matrix4x4f worldToObject;
        Matrix4x4f::InvertAffine(m_WorldMatrix, worldToObject);
        send(kObjectMatrixWorldToObject, worldToObject);
    }
}

GpuProgram* GfxDeviceGLES::CreateGpuProgramOfKind(GpuProgramRequest request, const char* source,
                                                  CreateGpuProgramOutput& output)
{
    // Other request kinds give null, and output is then left untouched.
    if (request != kGpuProgramRequestGLSL)
        return nullptr;
    return ZOLVA_NEW(GlslGpuProgramGLES, kMemGfxDevice)(m_Api, source, output);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    // Dropping the pointer before the program is freed keeps a later program at the same address
    // from being taken for the bound one, which would skip its bind.
    if (program != nullptr && program == m_CurrentProgram)
    {
        m_CurrentProgram = nullptr;
        m_CurrentParams = nullptr;
    }
    GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::BindProgram(GlslGpuProgramGLES* program)
{
    m_Api.BindProgram(program->GetGLProgram(), program->UsesPatches());
    if (program->UsesPatches())
        m_Api.SetPatchVertices(program->GetPatchVertices());
    // GL keeps uniforms per program: the new one has none of the matrices yet.
    m_MatrixUploadDirty |= kWorldDirty | kViewDirty | kProjectionDirty;
    // The vertex set-up is marked as well, since the attributes a program reads can differ from
    // those of the last one.
    m_VertexSetupDirty |= ApiGLES::kVertexSetupElementArrayDirtyBits;
}

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* program, GpuProgramParameters* params, const uint8_t* values,
                                         size_t valuesSize)
{
    GlslGpuProgramGLES* glsl = program != nullptr && program->GetProgramKind() == kGpuProgramKindGLSL
                                   ? static_cast<GlslGpuProgramGLES*>(program)
                                   : nullptr;
    // A null program, another kind, missing parameters or an invalid GL name all select fixed
    // function. The program pointer is cleared too, so that the next GLSL program is bound anew.
    if (glsl == nullptr || params == nullptr || !IsValidNameGLES(glsl->GetGLProgram()))
    {
        m_CurrentProgram = nullptr;
        m_CurrentParams = nullptr;
        m_FixedFunction.active = true;
        return;
    }
    m_FixedFunction.active = false;
    // The same program is not bound twice, but its values are still applied below.
    if (glsl != m_CurrentProgram)
        BindProgram(glsl);
    m_CurrentProgram = glsl;
    m_CurrentParams = params;
    // Null values give an empty copy, whatever valuesSize says, and no buffers are bound then.
    // With values, the uniform and buffer steps both read the copy and not the caller's memory.
    m_ParamValues.assign(values, values + (values != nullptr ? valuesSize : 0));
    ApplyUniformValuesGLES(m_Api, glsl->GetUniformCache(), *params, m_BuiltinParamValues,
                           values != nullptr ? m_ParamValues.data() : nullptr);
    if (values != nullptr)
        BindBufferParameters(*params, m_ParamValues.data(), m_ParamValues.size());
}

// Overrides single values of the program set by SetShadersThreadable, which therefore has to come
// first; without a program the block is ignored. An entry that matches no parameter is skipped and
// the rest still apply.
void GfxDeviceGLES::SetShaderPropertyBlock(const ShaderPropertyBlockEntry* entries, size_t entryCount,
                                           const uint32_t* values, size_t valueCount)
{
    if (m_CurrentProgram == nullptr || m_CurrentParams == nullptr)
        return;
    GpuProgramParameters& params = *m_CurrentParams;
    // The lookups by name below need the parameter set to be ready.
    if (params.GetStatus() != GpuProgramParameters::kStatusReady)
        params.MakeReady();
    for (size_t i = 0; i < entryCount; ++i)
    {
        const ShaderPropertyBlockEntry& entry = entries[i];
        // Number of 32-bit words the entry covers: 4 rows, 4 columns and an array of 2 make 32. A
        // negative array size counts as 0 and so drops the entry. With offset 8 and 20 values in
        // all, an entry of 16 words is skipped, because it would end at 24.
        const size_t words = size_t(entry.rows) * entry.cols * size_t(std::max(entry.arraySize, 0));
        // A block read back from a command stream is not trusted to stay inside its values.
        if (entry.offset < 0 || size_t(entry.offset) + words > valueCount || words == 0)
            continue;
        const uint32_t* data = values + entry.offset;
        if (entry.textureDimension != 0)
        {
            // For a texture the first word is an integer that names the texture, not a float.
            const GpuProgramParameters::TextureParameter* texture =
                params.FindTextureParam(entry.name, entry.textureDimension);
            if (texture != nullptr)
                SetTexture(2, texture->index, texture->samplerIndex, data[0], texture->dimension,
                           std::numeric_limits<float>::infinity());
            continue;
        }
        int bufferIndex = -1;
        // bufferIndex tells which constant buffer holds the parameter. A parameter inside one is
        // skipped, as the calls below set plain uniforms.
        const GpuProgramParameters::ValueParameter* param = params.FindParam(entry.name, &bufferIndex);
        if (param == nullptr || bufferIndex >= 0)
            continue;
        // Matrices have to come with 4 rows and other values with 1; an entry of another shape is
        // left out.
        const int kind = param->isMatrix ? 4 : 1;
        if (kind != entry.rows)
            continue;
        // Components the entry lacks read as 0.
        float value[16] = {};
        // At most 16 words are taken, so of an array of three 4x4 matrices, which has 48 words,
        // the first matrix is sent. The words are copied bit for bit and read as floats.
        memcpy(value, data, std::min(words, size_t(16)) * sizeof(float));
        if (kind == 4)
        {
            if (words >= 16)
                m_Api.gl.glUniformMatrix4fv(param->index, 1, GL_FALSE, value);
            continue;
        }
        // Sent through the program's uniform cache and not straight to GL, so that the cache knows
        // the value.
        m_CurrentProgram->GetUniformCache().Set(m_Api, param->type, param->index, value, param->columnCount);
    }
}

// Frames, contexts and resources.

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    // The shell's present of the previous frame is finished when this one first draws, not here:
    // the culling in between runs while the driver still rasterises the previous frame.
    m_Framebuffers.FinishShellPresentAtNextBind();
    // The shell has bound this frame's framebuffer; nothing the back buffer had need be loaded.
    m_Framebuffers.ForgetPlatformFramebuffer();
    // This marks the clear without doing it; the clear runs when the back buffer is first bound.
    m_Framebuffers.SetRenderTargetsKind(FramebufferManagerGLES::kSlotDefault, true);
}

void GfxDeviceGLES::EndFrame()
{
    if (GetGraphicsCaps().gles.hasInvalidateFramebuffer && m_Api.gl.glInvalidateFramebuffer != nullptr)
    {
        // Tilers then need not write the back buffer's depth and stencil to memory. A frame that
        // drew nothing through the device keeps what the shell put there: no clear on this bind.
        m_Framebuffers.SetRenderTargetsKind(FramebufferManagerGLES::kSlotDefault, false);
        m_Framebuffers.DropLoadActions();
        // Invalidation acts on the bound framebuffer, so the back buffer has to be really bound
        // here and not just pending.
        m_Framebuffers.BindPendingRenderTarget();
        // No colour bit is set, so the picture itself is kept for the present.
        m_Framebuffers.InvalidateAttachments(0, true);
    }
    // Leaves the back buffer pending on both paths, whatever target the frame drew to last.
    m_Framebuffers.SetRenderTargetsKind(FramebufferManagerGLES::kSlotDefault, false);
    GetBufferManagerGLES().AdvanceFrame();
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentFrame()
{
    GetGfxShellInterface().presentFrameGLES();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    bool reload = false;
    // False means that the shell had nothing to handle and no state was touched. A reload replaces
    // the GL objects; the state is reset with or without one.
    if (!GetGfxShellInterface().handleInvalidContextGLES(&reload))
        return false;
    if (reload)
        ReloadResources();
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FinishRendering()
{
    m_Api.gl.glFinish();
}

void GfxDeviceGLES::AcquireGraphicsContext()
{
    GetGfxShellInterface().acquireContextForThreadGLES();
}

void GfxDeviceGLES::ReleaseGraphicsContext()
{
    GetGfxShellInterface().releaseContextForThreadGLES();
}

// Selects the context before the records are reset, because MakeCurrent is what resets the GL
// cache. Init calls this before the default state objects exist.
void GfxDeviceGLES::RestoreDefaultState(uintptr_t contextKey)
{
    m_Context->MakeCurrent(contextKey);
    ResetDefaultStateObjects();
    m_FixedFunction = FixedFunctionState();
    m_Framebuffers.ResetState();
    SetBackBufferColorSurface(m_Framebuffers.GetDefaultColor());
    SetBackBufferDepthSurface(m_Framebuffers.GetDefaultDepth());
}

void GfxDeviceGLES::ReloadResources()
{
    // The lost context took every GL object with it; the pool's names are stale.
    ReleaseDynamicVBO();
    ReleaseComputeObjectsForReload();
    GetBufferManagerGLES().Clear();
    FixedFunctionCachesClear(m_Api);
    ReleaseTFSkinningGLES(*this);
    m_ConstantBuffers.Clear(m_Api);
    // Leaves no context selected, so that InvalidateState below goes through MakeCurrent and
    // builds a new context state.
    m_Context->ReleaseContexts();
    // The cached framebuffers are dropped without GL deletes, as their names went with the old
    // context.
    m_Framebuffers.Forget();
    InvalidateState();
    // Compute records outlive the reload, their owners keep using them; new names are made only
    // now, so that no deletion of a stale name above can hit one of them.
    RecreateComputeObjects();
}
