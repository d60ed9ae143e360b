/*
 * Describes the GL functions the back end calls in one macro list and expands that list twice,
 * into a struct of typed function pointers and into an enum of slot indexes. Since both come from
 * the same rows, a slot's index and its position in the struct cannot drift apart, and adding a
 * function means adding one row. Addresses come by name from a pair of platform callbacks, which
 * also identify the current context. A found address does not prove support, so code that fills or
 * uses the table must also go by what the context reports.
 */
#pragma once

#include "Runtime/GraphicsDevice/GLES/IncludesGLES.h"

// Every GL entry point the back end calls, as (return type, slot name, parameters).
// A slot is named after its core function; extension variants with the same
// signature load into the same slot.
#define ZOLVA_GL_ENTRY_POINTS(X)                                                                                                                                                                      \
    X(void, glActiveTexture, (GLenum texture))                                                                                                                                                        \
    X(void, glAttachShader, (GLuint program, GLuint shader))                                                                                                                                          \
    X(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name))                                                                                                                 \
    X(void, glBindBuffer, (GLenum target, GLuint buffer))                                                                                                                                             \
    X(void, glBindFramebuffer, (GLenum target, GLuint framebuffer))                                                                                                                                   \
    X(void, glBindRenderbuffer, (GLenum target, GLuint renderbuffer))                                                                                                                                 \
    X(void, glBindTexture, (GLenum target, GLuint texture))                                                                                                                                           \
    X(void, glBlendEquation, (GLenum mode))                                                                                                                                                           \
    X(void, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha))                                                                                                                              \
    X(void, glBlendFuncSeparate, (GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha))                                                                                                    \
    X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                                                                                                           \
    X(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data))                                                                                                     \
    X(GLenum, glCheckFramebufferStatus, (GLenum target))                                                                                                                                              \
    X(void, glClear, (GLbitfield mask))                                                                                                                                                               \
    X(void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                                                                                                                  \
    X(void, glClearDepthf, (GLfloat d))                                                                                                                                                               \
    X(void, glClearStencil, (GLint s))                                                                                                                                                                \
    X(void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha))                                                                                                           \
    X(void, glCompileShader, (GLuint shader))                                                                                                                                                         \
    X(void, glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void* data))                            \
    X(void, glCompressedTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void* data))                 \
    X(void, glCopyTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border))                                                     \
    X(void, glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height))                                                         \
    X(GLuint, glCreateProgram, ())                                                                                                                                                                    \
    X(GLuint, glCreateShader, (GLenum type))                                                                                                                                                          \
    X(void, glCullFace, (GLenum mode))                                                                                                                                                                \
    X(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers))                                                                                                                                      \
    X(void, glDeleteFramebuffers, (GLsizei n, const GLuint* framebuffers))                                                                                                                            \
    X(void, glDeleteProgram, (GLuint program))                                                                                                                                                        \
    X(void, glDeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers))                                                                                                                          \
    X(void, glDeleteShader, (GLuint shader))                                                                                                                                                          \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* textures))                                                                                                                                    \
    X(void, glDepthFunc, (GLenum func))                                                                                                                                                               \
    X(void, glDepthMask, (GLboolean flag))                                                                                                                                                            \
    X(void, glDisable, (GLenum cap))                                                                                                                                                                  \
    X(void, glDisableVertexAttribArray, (GLuint index))                                                                                                                                               \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count))                                                                                                                                  \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))                                                                                                           \
    X(GLboolean, glIsEnabled, (GLenum cap))                                                                                                                                                           \
    X(void, glEnable, (GLenum cap))                                                                                                                                                                   \
    X(void, glEnableVertexAttribArray, (GLuint index))                                                                                                                                                \
    X(void, glFinish, ())                                                                                                                                                                             \
    X(void, glFlush, ())                                                                                                                                                                              \
    X(void, glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer))                                                                            \
    X(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level))                                                                                \
    X(void, glFrontFace, (GLenum mode))                                                                                                                                                               \
    X(void, glGenBuffers, (GLsizei n, GLuint * buffers))                                                                                                                                              \
    X(void, glGenerateMipmap, (GLenum target))                                                                                                                                                        \
    X(void, glGenFramebuffers, (GLsizei n, GLuint * framebuffers))                                                                                                                                    \
    X(void, glGenRenderbuffers, (GLsizei n, GLuint * renderbuffers))                                                                                                                                  \
    X(void, glGenTextures, (GLsizei n, GLuint * textures))                                                                                                                                            \
    X(void, glGetActiveAttrib, (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size, GLenum * type, GLchar * name))                                                         \
    X(void, glGetActiveUniform, (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size, GLenum * type, GLchar * name))                                                        \
    X(GLint, glGetAttribLocation, (GLuint program, const GLchar* name))                                                                                                                               \
    X(GLenum, glGetError, ())                                                                                                                                                                         \
    X(void, glGetFramebufferAttachmentParameteriv, (GLenum target, GLenum attachment, GLenum pname, GLint * params))                                                                                  \
    X(void, glGetIntegerv, (GLenum pname, GLint * data))                                                                                                                                              \
    X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint * params))                                                                                                                           \
    X(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog))                                                                                               \
    X(void, glValidateProgram, (GLuint program))                                                                                                                                                      \
    X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint * params))                                                                                                                             \
    X(void, glGetShaderSource, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * source))                                                                                                   \
    X(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog))                                                                                                 \
    X(const GLubyte*, glGetString, (GLenum name))                                                                                                                                                     \
    X(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint * params))                                                                                                                       \
    X(void, glGetUniformiv, (GLuint program, GLint location, GLint * params))                                                                                                                         \
    X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name))                                                                                                                              \
    X(void, glGetVertexAttribfv, (GLuint index, GLenum pname, GLfloat * params))                                                                                                                      \
    X(void, glGetVertexAttribiv, (GLuint index, GLenum pname, GLint * params))                                                                                                                        \
    X(void, glGetVertexAttribPointerv, (GLuint index, GLenum pname, void** pointer))                                                                                                                  \
    X(void, glLinkProgram, (GLuint program))                                                                                                                                                          \
    X(void, glPixelStorei, (GLenum pname, GLint param))                                                                                                                                               \
    X(void, glPolygonOffset, (GLfloat factor, GLfloat units))                                                                                                                                         \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels))                                                                                \
    X(void, glRenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height))                                                                                             \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height))                                                                                                                             \
    X(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length))                                                                                         \
    X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask))                                                                                                                                     \
    X(void, glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask))                                                                                                                \
    X(void, glStencilMask, (GLuint mask))                                                                                                                                                             \
    X(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass))                                                                                                                                   \
    X(void, glStencilOpSeparate, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass))                                                                                                           \
    X(void, glTexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels))                            \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param))                                                                                                                              \
    X(void, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels))                               \
    X(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* value))                                                                                                                      \
    X(void, glUniform1i, (GLint location, GLint v0))                                                                                                                                                  \
    X(void, glUniform1iv, (GLint location, GLsizei count, const GLint* value))                                                                                                                        \
    X(void, glUniform2fv, (GLint location, GLsizei count, const GLfloat* value))                                                                                                                      \
    X(void, glUniform2iv, (GLint location, GLsizei count, const GLint* value))                                                                                                                        \
    X(void, glUniform3fv, (GLint location, GLsizei count, const GLfloat* value))                                                                                                                      \
    X(void, glUniform3iv, (GLint location, GLsizei count, const GLint* value))                                                                                                                        \
    X(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value))                                                                                                                      \
    X(void, glUniform4iv, (GLint location, GLsizei count, const GLint* value))                                                                                                                        \
    X(void, glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                                                                                           \
    X(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                                                                                           \
    X(void, glUseProgram, (GLuint program))                                                                                                                                                           \
    X(void, glVertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w))                                                                                                             \
    X(void, glVertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer))                                                                \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height))                                                                                                                            \
    /* OpenGL ES 3.0 */                                                                                                                                                                               \
    X(void, glGenQueries, (GLsizei n, GLuint * ids))                                                                                                                                                  \
    X(void, glDeleteQueries, (GLsizei n, const GLuint* ids))                                                                                                                                          \
    X(void, glBeginQuery, (GLenum target, GLuint id))                                                                                                                                                 \
    X(void, glEndQuery, (GLenum target))                                                                                                                                                              \
    X(void, glGetQueryObjectuiv, (GLuint id, GLenum pname, GLuint * params))                                                                                                                          \
    X(void, glBindVertexArray, (GLuint array))                                                                                                                                                        \
    X(void, glDeleteVertexArrays, (GLsizei n, const GLuint* arrays))                                                                                                                                  \
    X(void, glGenVertexArrays, (GLsizei n, GLuint * arrays))                                                                                                                                          \
    X(void, glBeginTransformFeedback, (GLenum primitiveMode))                                                                                                                                         \
    X(void, glEndTransformFeedback, ())                                                                                                                                                               \
    X(void, glTransformFeedbackVaryings, (GLuint program, GLsizei count, const GLchar* const* varyings, GLenum bufferMode))                                                                           \
    X(void, glBindTransformFeedback, (GLenum target, GLuint id))                                                                                                                                      \
    X(void, glDeleteTransformFeedbacks, (GLsizei n, const GLuint* ids))                                                                                                                               \
    X(void, glGenTransformFeedbacks, (GLsizei n, GLuint * ids))                                                                                                                                       \
    X(void, glTexImage3D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type, const void* pixels))             \
    X(void, glTexSubImage3D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type, const void* pixels)) \
    X(void, glTexStorage2D, (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height))                                                                                    \
    X(void, glTexStorage3D, (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth))                                                                     \
    X(void, glBlitFramebuffer, (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter))                              \
    X(void, glRenderbufferStorageMultisample, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height))                                                                 \
    X(const GLubyte*, glGetStringi, (GLenum name, GLuint index))                                                                                                                                      \
    X(void, glGetIntegeri_v, (GLenum target, GLuint index, GLint * data))                                                                                                                             \
    X(void*, glMapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access))                                                                                                \
    X(GLboolean, glUnmapBuffer, (GLenum target))                                                                                                                                                      \
    X(void, glFlushMappedBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length))                                                                                                            \
    X(void, glInvalidateFramebuffer, (GLenum target, GLsizei numAttachments, const GLenum* attachments))                                                                                              \
    X(void, glDrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instancecount))                                                                                                  \
    X(void, glDrawElementsInstanced, (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instancecount))                                                                           \
    X(void, glCopyBufferSubData, (GLenum readTarget, GLenum writeTarget, GLintptr readOffset, GLintptr writeOffset, GLsizeiptr size))                                                                 \
    X(void, glDrawBuffers, (GLsizei n, const GLenum* bufs))                                                                                                                                           \
    X(void, glReadBuffer, (GLenum src))                                                                                                                                                               \
    X(void, glBindBufferBase, (GLenum target, GLuint index, GLuint buffer))                                                                                                                           \
    X(void, glGetActiveUniformsiv, (GLuint program, GLsizei uniformCount, const GLuint* uniformIndices, GLenum pname, GLint* params))                                                                 \
    X(GLuint, glGetUniformBlockIndex, (GLuint program, const GLchar* uniformBlockName))                                                                                                               \
    X(void, glGetActiveUniformBlockiv, (GLuint program, GLuint uniformBlockIndex, GLenum pname, GLint * params))                                                                                      \
    X(void, glGetActiveUniformBlockName, (GLuint program, GLuint uniformBlockIndex, GLsizei bufSize, GLsizei * length, GLchar * uniformBlockName))                                                    \
    X(void, glUniformBlockBinding, (GLuint program, GLuint uniformBlockIndex, GLuint uniformBlockBinding))                                                                                            \
    X(void, glVertexAttribIPointer, (GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer))                                                                                     \
    X(void, glGetProgramBinary, (GLuint program, GLsizei bufSize, GLsizei * length, GLenum * binaryFormat, void* binary))                                                                             \
    X(void, glProgramBinary, (GLuint program, GLenum binaryFormat, const void* binary, GLsizei length))                                                                                               \
    X(void, glGenSamplers, (GLsizei count, GLuint * samplers))                                                                                                                                        \
    X(void, glDeleteSamplers, (GLsizei count, const GLuint* samplers))                                                                                                                                \
    X(void, glBindSampler, (GLuint unit, GLuint sampler))                                                                                                                                             \
    X(void, glSamplerParameteri, (GLuint sampler, GLenum pname, GLint param))                                                                                                                         \
    X(void, glUniform1uiv, (GLint location, GLsizei count, const GLuint* value))                                                                                                                      \
    X(void, glUniform2uiv, (GLint location, GLsizei count, const GLuint* value))                                                                                                                      \
    X(void, glUniform3uiv, (GLint location, GLsizei count, const GLuint* value))                                                                                                                      \
    X(void, glUniform4uiv, (GLint location, GLsizei count, const GLuint* value))                                                                                                                      \
    X(void, glGetInternalformativ, (GLenum target, GLenum internalformat, GLenum pname, GLsizei count, GLint * params))                                                                               \
    /* OpenGL ES 3.1 and later */                                                                                                                                                                     \
    X(void, glProgramUniform1fv, (GLuint program, GLint location, GLsizei count, const GLfloat* value))                                                                                               \
    X(void, glProgramUniform1iv, (GLuint program, GLint location, GLsizei count, const GLint* value))                                                                                                 \
    X(void, glProgramUniform2fv, (GLuint program, GLint location, GLsizei count, const GLfloat* value))                                                                                               \
    X(void, glProgramUniform2iv, (GLuint program, GLint location, GLsizei count, const GLint* value))                                                                                                 \
    X(void, glProgramUniform3fv, (GLuint program, GLint location, GLsizei count, const GLfloat* value))                                                                                               \
    X(void, glProgramUniform3iv, (GLuint program, GLint location, GLsizei count, const GLint* value))                                                                                                 \
    X(void, glProgramUniform4fv, (GLuint program, GLint location, GLsizei count, const GLfloat* value))                                                                                               \
    X(void, glProgramUniform4iv, (GLuint program, GLint location, GLsizei count, const GLint* value))                                                                                                 \
    X(void, glProgramUniformMatrix2fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                                                                    \
    X(void, glProgramUniformMatrix3fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                                                                    \
    X(void, glProgramUniformMatrix4fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                                                                    \
    X(void, glProgramUniformMatrix2x3fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                                                                  \
    X(void, glProgramUniformMatrix3x2fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                                                                  \
    X(void, glProgramUniformMatrix2x4fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                                                                  \
    X(void, glProgramUniformMatrix4x2fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                                                                  \
    X(void, glProgramUniformMatrix3x4fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                                                                  \
    X(void, glProgramUniformMatrix4x3fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                                                                  \
    X(void, glProgramUniform1uiv, (GLuint program, GLint location, GLsizei count, const GLuint* value))                                                                                               \
    X(void, glProgramUniform2uiv, (GLuint program, GLint location, GLsizei count, const GLuint* value))                                                                                               \
    X(void, glProgramUniform3uiv, (GLuint program, GLint location, GLsizei count, const GLuint* value))                                                                                               \
    X(void, glProgramUniform4uiv, (GLuint program, GLint location, GLsizei count, const GLuint* value))                                                                                               \
    X(void, glBindImageTexture, (GLuint unit, GLuint texture, GLint level, GLboolean layered, GLint layer, GLenum access, GLenum format))                                                             \
    X(void, glDispatchCompute, (GLuint numGroupsX, GLuint numGroupsY, GLuint numGroupsZ))                                                                                                             \
    X(void, glGetProgramInterfaceiv, (GLuint program, GLenum programInterface, GLenum pname, GLint * params))                                                                                         \
    X(void, glGetProgramResourceName, (GLuint program, GLenum programInterface, GLuint index, GLsizei bufSize, GLsizei * length, GLchar * name))                                                      \
    X(void, glGetProgramResourceiv, (GLuint program, GLenum programInterface, GLuint index, GLsizei propCount, const GLenum* props, GLsizei count, GLsizei* length, GLint* params))                   \
    X(void, glDrawArraysIndirect, (GLenum mode, const void* indirect))                                                                                                                                \
    X(void, glMemoryBarrier, (GLbitfield barriers))                                                                                                                                                   \
    X(void, glTexStorage2DMultisample, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height, GLboolean fixedsamplelocations))                                        \
    X(void, glPatchParameteri, (GLenum pname, GLint value))                                                                                                                                           \
    X(void, glPatchParameterfv, (GLenum pname, const GLfloat* values))                                                                                                                                \
    /* Desktop core profiles */                                                                                                                                                                       \
    X(void, glDrawBuffer, (GLenum buf))                                                                                                                                                               \
    X(void, glPolygonMode, (GLenum face, GLenum mode))                                                                                                                                                \
    X(void, glDrawElementsInstancedBaseVertex, (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instancecount, GLint basevertex))                                               \
    /* Extensions */                                                                                                                                                                                  \
    X(void, glRenderbufferStorageMultisampleEXT, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height))                                                              \
    X(void, glFramebufferTexture2DMultisampleEXT, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level, GLsizei samples))                                                 \
    X(void, glRenderbufferStorageMultisampleAPPLE, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height))                                                            \
    X(void, glResolveMultisampleFramebufferAPPLE, ())                                                                                                                                                 \
    X(void, glAlphaFuncQCOM, (GLenum func, GLclampf ref))                                                                                                                                             \
    X(void, glDebugMessageControl, (GLenum source, GLenum type, GLenum severity, GLsizei count, const GLuint* ids, GLboolean enabled))                                                                \
    X(void, glDebugMessageCallback, (GLDEBUGPROC callback, const void* userParam))                                                                                                                    \
    X(void, glDebugMessageInsert, (GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* buf))                                                                        \
    X(void, glObjectLabel, (GLenum identifier, GLuint name, GLsizei length, const GLchar* label))                                                                                                     \
    X(void, glGetObjectLabel, (GLenum identifier, GLuint name, GLsizei bufSize, GLsizei * length, GLchar * label))                                                                                    \
    X(void, glPushDebugGroup, (GLenum source, GLuint id, GLsizei length, const GLchar* message))                                                                                                      \
    X(void, glPopDebugGroup, ())                                                                                                                                                                      \
    X(void, glPushGroupMarkerEXT, (GLsizei length, const GLchar* marker))                                                                                                                             \
    X(void, glPopGroupMarkerEXT, ())                                                                                                                                                                  \
    X(void, glLabelObjectEXT, (GLenum type, GLuint object, GLsizei length, const GLchar* label))                                                                                                      \
    X(void, glGetObjectLabelEXT, (GLenum type, GLuint object, GLsizei bufSize, GLsizei * length, GLchar * label))                                                                                     \
    X(void*, glMapBuffer, (GLenum target, GLenum access))                                                                                                                                             \
    X(void, glQueryCounter, (GLuint id, GLenum target))                                                                                                                                               \
    X(void, glGetQueryObjectui64v, (GLuint id, GLenum pname, GLuint64 * params))                                                                                                                      \
    X(void, glBlendBarrier, ())

// The entry-point table. A slot whose function was not found, or whose
// extension is not listed by the context, is null.
struct EntryPointsGLES
{
// Turns one row into a function pointer member: the row for glCullFace becomes void(GL_APIENTRY*
// glCullFace)(GLenum mode). The parameter list travels in its own parentheses, so its commas do
// not split the macro argument and it can be pasted directly behind the pointer declarator.
// GL_APIENTRY must be part of the type, because on platforms where GL uses a special calling
// convention a call through a plain pointer would pass its arguments wrongly. The semicolon
// belongs to the macro, as the list puts nothing between its rows.
#define ZOLVA_GL_ENTRY_MEMBER(ret, name, params) ret(GL_APIENTRY* name) params;
    // Yields one pointer per row, in row order, starting with glActiveTexture and ending with
    // glBlendBarrier. The struct has no initializers, so an instance must be zeroed or filled
    // before a null test on a slot means anything. Slots for newer versions and extensions need
    // that test before a call, since calling through null is undefined. The headings inside the
    // list are block comments for a reason: its lines are joined by backslashes before comments
    // are removed, so a line comment would swallow all the rows after it.
    ZOLVA_GL_ENTRY_POINTS(ZOLVA_GL_ENTRY_MEMBER)
#undef ZOLVA_GL_ENTRY_MEMBER
};

// Index of each slot, in table order.
enum EntryPointIndexGLES
{
// Uses only the name of each row and ignores the return type and parameters. Pasting the prefix
// gives, for example, kGLEntry_glCullFace. The prefix is needed because the enum is unscoped: its
// enumerators land in the global namespace, where a bare glCullFace would collide with the
// function that a GL header may declare. The comma after each name is part of the macro, which
// also separates the last row from the count that follows.
#define ZOLVA_GL_ENTRY_INDEX(ret, name, params) kGLEntry_##name,
    // Numbering starts at 0, so kGLEntry_glActiveTexture is 0, kGLEntry_glAttachShader is 1, and
    // the closing kGLEntryCount equals the number of rows, one more than the index of
    // glBlendBarrier. The count must therefore stay last and no enumerator may be given a value of
    // its own. Inserting or moving a row renumbers the slots behind it, so refer to slots by
    // enumerator and do not store the numbers where they could outlive a build. An array with one
    // element per entry point can be sized by the count.
    ZOLVA_GL_ENTRY_POINTS(ZOLVA_GL_ENTRY_INDEX)
#undef ZOLVA_GL_ENTRY_INDEX
        kGLEntryCount
};

// Where the layer gets its entry points and the identity of the current context.
// Injectable so that the layer can run against a recording table without a GPU.
struct PlatformFunctionsGLES
{
    // Address of a GL function by name, or null.
    void* (*getProcAddress)(const char* name);
    // The platform context current on the calling thread (opaque), or null.
    void* (*getCurrentContext)();
};

// The platform's functions: EGL's eglGetProcAddress and eglGetCurrentContext.
const PlatformFunctionsGLES& GetDefaultPlatformFunctionsGLES();

// Looks a GL function up by name through the platform's loader; null when unknown.
// The loader may hand out a dispatch stub for any name, so the answer alone does
// not prove that the context implements the function.
void* GetGLProcAddress(const char* name);
