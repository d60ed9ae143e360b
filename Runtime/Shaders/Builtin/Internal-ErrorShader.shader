// Drawn in place of every shader that cannot be built or run: solid magenta, one pass, one
// program per OpenGL ES level. The fragment programs are empty: each GLES text carries both stages.
// The Metal programs take one text per stage, their constants at the offsets their items give.
Shader "Hidden/InternalErrorShader" {
SubShader {
	Pass {
		Program "vp" {
			SubProgram "metal " {
				Bind "vertex" Vertex
				ConstBuffer "$Globals" 64
				Matrix 0 [glstate_matrix_mvp]
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 _glesVertex [[attribute(0)]];
};
struct xlatMtlShaderOutput {
	float4 xlv_POSITION [[position]];
};
struct xlatMtlShaderUniform {
	float4x4 glstate_matrix_mvp;
};
vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
	xlatMtlShaderOutput _mtl_o;
	_mtl_o.xlv_POSITION = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
	return _mtl_o;
}
"
			}
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragData[0] = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
layout(location = 0) out mediump vec4 _glesFragData;
void main() { _glesFragData = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
"
			}
		}
		Program "fp" {
			SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
fragment float4 xlatMtlMain()
{
	return float4(1.0, 0.0, 1.0, 1.0);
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
