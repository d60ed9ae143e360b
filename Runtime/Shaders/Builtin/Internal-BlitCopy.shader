// Copies _MainTex over the target: one pass, no blending, depth neither tested nor written, both
// faces drawn, so a full-target quad lands whatever the target's depth and winding.
// The Metal programs take one text per stage, their constants at the offsets their items give.
Shader "Hidden/BlitCopy" {
Properties {
	_MainTex ("Texture", 2D) = "white" {}
}
SubShader {
	Pass {
		Cull Off
		ZTest Always
		ZWrite Off
		Program "vp" {
			SubProgram "metal " {
				Bind "vertex" Vertex
				Bind "texcoord" TexCoord0
				ConstBuffer "$Globals" 64
				Matrix 0 [glstate_matrix_mvp]
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 _glesVertex [[attribute(0)]];
	float4 _glesMultiTexCoord0 [[attribute(1)]];
};
struct xlatMtlShaderOutput {
	float4 xlv_POSITION [[position]];
	float2 xlv_TEXCOORD0;
};
struct xlatMtlShaderUniform {
	float4x4 glstate_matrix_mvp;
};
vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
	xlatMtlShaderOutput _mtl_o;
	_mtl_o.xlv_POSITION = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
	_mtl_o.xlv_TEXCOORD0 = _mtl_i._glesMultiTexCoord0.xy;
	return _mtl_o;
}
"
			}
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
varying highp vec2 xlv_TEXCOORD0;
void main() {
	gl_FragData[0] = texture2D(_MainTex, xlv_TEXCOORD0);
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform lowp sampler2D _MainTex;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = texture(_MainTex, xlv_TEXCOORD0);
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "metal " {
				SetTexture 0 [_MainTex] 2D 0
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float2 xlv_TEXCOORD0;
};
fragment float4 xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], texture2d<float> _MainTex [[texture(0)]], sampler _mtlsmp__MainTex [[sampler(0)]])
{
	return _MainTex.sample(_mtlsmp__MainTex, _mtl_i.xlv_TEXCOORD0);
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
