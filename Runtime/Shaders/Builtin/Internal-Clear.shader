// Clears the parts of a render target that a device clear cannot reach (a viewport smaller than
// the target) by drawing a quad. Pass N writes what the clear flags N ask: bit 0 (1) colour,
// bit 1 (2) depth, bit 2 (4) stencil. Colour comes from the vertex colour, depth is pinned to
// the far plane and stencil is reset to 0, whatever the quad's own depth.
// The Metal programs take one text per stage, their constants at the offsets their items give.
Shader "Hidden/InternalClear" {
SubShader {
	Pass {
		Cull Off
		ZTest Always
		ColorMask 0
		ZWrite Off
		Program "vp" {
			SubProgram "metal " {
				Bind "vertex" Vertex
				Bind "color" Color
				ConstBuffer "$Globals" 64
				Matrix 0 [glstate_matrix_mvp]
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 _glesVertex [[attribute(0)]];
	float4 _glesColor [[attribute(1)]];
};
struct xlatMtlShaderOutput {
	float4 xlv_POSITION [[position]];
	float4 xlv_COLOR;
};
struct xlatMtlShaderUniform {
	float4x4 glstate_matrix_mvp;
};
vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
	xlatMtlShaderOutput _mtl_o;
	_mtl_o.xlv_POSITION = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
	_mtl_o.xlv_POSITION.z = _mtl_o.xlv_POSITION.w;
	_mtl_o.xlv_COLOR = _mtl_i._glesColor;
	return _mtl_o;
}
"
			}
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
layout(location = 0) out mediump vec4 _glesFragData;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
			}
		}
		Program "fp" {
			SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 xlv_COLOR;
};
fragment float4 xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]])
{
	return _mtl_i.xlv_COLOR;
}
"
			}
			SubProgram "gles " { "!!GLES" }
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
	Pass {
		Cull Off
		ZTest Always
		ColorMask RGBA
		ZWrite Off
		Program "vp" {
			SubProgram "metal " {
				Bind "vertex" Vertex
				Bind "color" Color
				ConstBuffer "$Globals" 64
				Matrix 0 [glstate_matrix_mvp]
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 _glesVertex [[attribute(0)]];
	float4 _glesColor [[attribute(1)]];
};
struct xlatMtlShaderOutput {
	float4 xlv_POSITION [[position]];
	float4 xlv_COLOR;
};
struct xlatMtlShaderUniform {
	float4x4 glstate_matrix_mvp;
};
vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
	xlatMtlShaderOutput _mtl_o;
	_mtl_o.xlv_POSITION = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
	_mtl_o.xlv_POSITION.z = _mtl_o.xlv_POSITION.w;
	_mtl_o.xlv_COLOR = _mtl_i._glesColor;
	return _mtl_o;
}
"
			}
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
layout(location = 0) out mediump vec4 _glesFragData;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
			}
		}
		Program "fp" {
			SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 xlv_COLOR;
};
fragment float4 xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]])
{
	return _mtl_i.xlv_COLOR;
}
"
			}
			SubProgram "gles " { "!!GLES" }
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
	Pass {
		Cull Off
		ZTest Always
		ColorMask 0
		ZWrite On
		Program "vp" {
			SubProgram "metal " {
				Bind "vertex" Vertex
				Bind "color" Color
				ConstBuffer "$Globals" 64
				Matrix 0 [glstate_matrix_mvp]
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 _glesVertex [[attribute(0)]];
	float4 _glesColor [[attribute(1)]];
};
struct xlatMtlShaderOutput {
	float4 xlv_POSITION [[position]];
	float4 xlv_COLOR;
};
struct xlatMtlShaderUniform {
	float4x4 glstate_matrix_mvp;
};
vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
	xlatMtlShaderOutput _mtl_o;
	_mtl_o.xlv_POSITION = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
	_mtl_o.xlv_POSITION.z = _mtl_o.xlv_POSITION.w;
	_mtl_o.xlv_COLOR = _mtl_i._glesColor;
	return _mtl_o;
}
"
			}
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
layout(location = 0) out mediump vec4 _glesFragData;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
			}
		}
		Program "fp" {
			SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 xlv_COLOR;
};
fragment float4 xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]])
{
	return _mtl_i.xlv_COLOR;
}
"
			}
			SubProgram "gles " { "!!GLES" }
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
	Pass {
		Cull Off
		ZTest Always
		ColorMask RGBA
		ZWrite On
		Program "vp" {
			SubProgram "metal " {
				Bind "vertex" Vertex
				Bind "color" Color
				ConstBuffer "$Globals" 64
				Matrix 0 [glstate_matrix_mvp]
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 _glesVertex [[attribute(0)]];
	float4 _glesColor [[attribute(1)]];
};
struct xlatMtlShaderOutput {
	float4 xlv_POSITION [[position]];
	float4 xlv_COLOR;
};
struct xlatMtlShaderUniform {
	float4x4 glstate_matrix_mvp;
};
vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
	xlatMtlShaderOutput _mtl_o;
	_mtl_o.xlv_POSITION = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
	_mtl_o.xlv_POSITION.z = _mtl_o.xlv_POSITION.w;
	_mtl_o.xlv_COLOR = _mtl_i._glesColor;
	return _mtl_o;
}
"
			}
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
layout(location = 0) out mediump vec4 _glesFragData;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
			}
		}
		Program "fp" {
			SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 xlv_COLOR;
};
fragment float4 xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]])
{
	return _mtl_i.xlv_COLOR;
}
"
			}
			SubProgram "gles " { "!!GLES" }
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
	Pass {
		Cull Off
		ZTest Always
		ColorMask 0
		ZWrite Off
		Stencil { Ref 0 WriteMask 255 Comp Always Pass Replace }
		Program "vp" {
			SubProgram "metal " {
				Bind "vertex" Vertex
				Bind "color" Color
				ConstBuffer "$Globals" 64
				Matrix 0 [glstate_matrix_mvp]
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 _glesVertex [[attribute(0)]];
	float4 _glesColor [[attribute(1)]];
};
struct xlatMtlShaderOutput {
	float4 xlv_POSITION [[position]];
	float4 xlv_COLOR;
};
struct xlatMtlShaderUniform {
	float4x4 glstate_matrix_mvp;
};
vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
	xlatMtlShaderOutput _mtl_o;
	_mtl_o.xlv_POSITION = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
	_mtl_o.xlv_POSITION.z = _mtl_o.xlv_POSITION.w;
	_mtl_o.xlv_COLOR = _mtl_i._glesColor;
	return _mtl_o;
}
"
			}
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
layout(location = 0) out mediump vec4 _glesFragData;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
			}
		}
		Program "fp" {
			SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 xlv_COLOR;
};
fragment float4 xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]])
{
	return _mtl_i.xlv_COLOR;
}
"
			}
			SubProgram "gles " { "!!GLES" }
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
	Pass {
		Cull Off
		ZTest Always
		ColorMask RGBA
		ZWrite Off
		Stencil { Ref 0 WriteMask 255 Comp Always Pass Replace }
		Program "vp" {
			SubProgram "metal " {
				Bind "vertex" Vertex
				Bind "color" Color
				ConstBuffer "$Globals" 64
				Matrix 0 [glstate_matrix_mvp]
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 _glesVertex [[attribute(0)]];
	float4 _glesColor [[attribute(1)]];
};
struct xlatMtlShaderOutput {
	float4 xlv_POSITION [[position]];
	float4 xlv_COLOR;
};
struct xlatMtlShaderUniform {
	float4x4 glstate_matrix_mvp;
};
vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
	xlatMtlShaderOutput _mtl_o;
	_mtl_o.xlv_POSITION = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
	_mtl_o.xlv_POSITION.z = _mtl_o.xlv_POSITION.w;
	_mtl_o.xlv_COLOR = _mtl_i._glesColor;
	return _mtl_o;
}
"
			}
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
layout(location = 0) out mediump vec4 _glesFragData;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
			}
		}
		Program "fp" {
			SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 xlv_COLOR;
};
fragment float4 xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]])
{
	return _mtl_i.xlv_COLOR;
}
"
			}
			SubProgram "gles " { "!!GLES" }
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
	Pass {
		Cull Off
		ZTest Always
		ColorMask 0
		ZWrite On
		Stencil { Ref 0 WriteMask 255 Comp Always Pass Replace }
		Program "vp" {
			SubProgram "metal " {
				Bind "vertex" Vertex
				Bind "color" Color
				ConstBuffer "$Globals" 64
				Matrix 0 [glstate_matrix_mvp]
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 _glesVertex [[attribute(0)]];
	float4 _glesColor [[attribute(1)]];
};
struct xlatMtlShaderOutput {
	float4 xlv_POSITION [[position]];
	float4 xlv_COLOR;
};
struct xlatMtlShaderUniform {
	float4x4 glstate_matrix_mvp;
};
vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
	xlatMtlShaderOutput _mtl_o;
	_mtl_o.xlv_POSITION = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
	_mtl_o.xlv_POSITION.z = _mtl_o.xlv_POSITION.w;
	_mtl_o.xlv_COLOR = _mtl_i._glesColor;
	return _mtl_o;
}
"
			}
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
layout(location = 0) out mediump vec4 _glesFragData;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
			}
		}
		Program "fp" {
			SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 xlv_COLOR;
};
fragment float4 xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]])
{
	return _mtl_i.xlv_COLOR;
}
"
			}
			SubProgram "gles " { "!!GLES" }
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
	Pass {
		Cull Off
		ZTest Always
		ColorMask RGBA
		ZWrite On
		Stencil { Ref 0 WriteMask 255 Comp Always Pass Replace }
		Program "vp" {
			SubProgram "metal " {
				Bind "vertex" Vertex
				Bind "color" Color
				ConstBuffer "$Globals" 64
				Matrix 0 [glstate_matrix_mvp]
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 _glesVertex [[attribute(0)]];
	float4 _glesColor [[attribute(1)]];
};
struct xlatMtlShaderOutput {
	float4 xlv_POSITION [[position]];
	float4 xlv_COLOR;
};
struct xlatMtlShaderUniform {
	float4x4 glstate_matrix_mvp;
};
vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
	xlatMtlShaderOutput _mtl_o;
	_mtl_o.xlv_POSITION = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
	_mtl_o.xlv_POSITION.z = _mtl_o.xlv_POSITION.w;
	_mtl_o.xlv_COLOR = _mtl_i._glesColor;
	return _mtl_o;
}
"
			}
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	gl_Position.z = gl_Position.w;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
layout(location = 0) out mediump vec4 _glesFragData;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
			}
		}
		Program "fp" {
			SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 xlv_COLOR;
};
fragment float4 xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]])
{
	return _mtl_i.xlv_COLOR;
}
"
			}
			SubProgram "gles " { "!!GLES" }
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
}
Fallback Off
}
