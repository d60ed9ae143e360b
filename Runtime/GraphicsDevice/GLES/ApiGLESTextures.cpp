// ApiGLES: texture sampling state and sampler objects.
#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"

#include <algorithm>

#include "Runtime/GraphicsDevice/GraphicsCaps.h"

// Translates filter, wrap and anisotropy settings into GL parameters, either on the texture bound
// to a target or on a separate sampler object. Sampler objects are created with their parameters,
// bound per texture unit and finally deleted. Binding and deletion share the sampler names
// recorded in m_TextureUnits, which let a repeated bind skip the GL call.
void ApiGLES::SetTextureSampling(int dimension, int filter, int wrap, int anisotropy, bool hasMips)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum target = m_Translate.TextureTarget(dimension);
    const GLint wrapMode = GLint(TranslateGLES::WrapMode(wrap));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (caps.has3DTextures)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(TranslateGLES::MagFilter(filter)));
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(TranslateGLES::MinFilter(filter, hasMips)));
    // Requests are clamped to the device limit: 16 with a maximum of 8 sets 8. A value of 0 or
    // less leaves the texture's current anisotropy alone.
    if (caps.hasAnisoFilter && anisotropy > 0)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisotropy));
}

GLuint ApiGLES::CreateSampler(int filter, int wrap, int anisotropy)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    const GLint wrapMode = GLint(TranslateGLES::WrapMode(wrap));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapMode);
    // The third wrap axis is set only where 3D textures exist, as in SetTextureSampling.
    if (caps.has3DTextures)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrapMode);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GLint(TranslateGLES::MagFilter(filter)));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(TranslateGLES::MinFilter(filter, false)));
    if (caps.hasAnisoFilter && anisotropy > 0)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisotropy));
    return sampler;
}

// Takes the name by reference and overwrites it with kDeletedNameGLES, so a second call with the
// same variable returns at the validity test.
void ApiGLES::DeleteSampler(GLuint& sampler)
{
    if (!IsValidNameGLES(sampler))
        return;
    // GL unbinds a deleted sampler from every unit; a new sampler of the same name must still bind.
    for (TextureUnitCache& unit : m_TextureUnits)
    {
        if (unit.sampler == sampler)
            unit.sampler = 0;
    }
    gl.glDeleteSamplers(1, &sampler);
    sampler = kDeletedNameGLES;
}

void ApiGLES::BindSampler(int unit, GLuint sampler)
{
    if (unit < 0 || unit >= kTextureUnitCount || gl.glBindSampler == nullptr)
        return;
    // The record is trusted only while m_Caching is on. With it off each call reaches GL, but the
    // record is still updated, so it is current when caching resumes.
    if (m_Caching && m_TextureUnits[unit].sampler == sampler)
        return;
    m_TextureUnits[unit].sampler = sampler;
    gl.glBindSampler(GLuint(unit), sampler);
}
