#pragma once

// The Khronos ES headers, without prototypes: every GL call goes through the
// entry-point table of ApiGLES, never through a link-time symbol. Only sources
// of the OpenGL ES back end include this.
#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 0
#endif
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

// Desktop enums the layer translates to but that the ES headers do not define.
#define GL_COLOR_LOGIC_OP 0x0BF2
#define GL_DEPTH_CLAMP 0x864F
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#define GL_LINE_SMOOTH 0x0B20
#define GL_MULTISAMPLE 0x809D
#define GL_POLYGON_OFFSET_LINE 0x2A02
#define GL_POLYGON_OFFSET_POINT 0x2A01
#define GL_POLYGON_SMOOTH 0x0B41
#define GL_PRIMITIVE_RESTART 0x8F9D
#define GL_TEXTURE_CUBE_MAP_SEAMLESS 0x884F
#define GL_PROGRAM_POINT_SIZE 0x8642
#define GL_ALPHA_TEST 0x0BC0
#define GL_PARAMETER_BUFFER 0x80EE
#define GL_QUERY_BUFFER 0x9192
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#define GL_SAMPLE_ALPHA_TO_ONE 0x809F
#define GL_MAX_TRANSFORM_FEEDBACK_BUFFERS 0x8E70
