// One flat colour, unlit: the frames and wire boxes of the GI debug view.
// The Metal programs take one text per stage, their constants at the offsets their items give.
Shader "Unlit/Color" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
}
SubShader {
	Tags { "RenderType"="Opaque" }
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
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
void main() {
	gl_FragData[0] = _Color;
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp vec4 _Color;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = _Color;
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "metal " {
				ConstBuffer "$Globals" 16
				Vector 0 [_Color]
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderUniform {
	float4 _Color;
};
fragment float4 xlatMtlMain(constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
	return _mtl_u._Color;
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
