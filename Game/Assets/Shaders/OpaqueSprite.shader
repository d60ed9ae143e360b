// Draws sprites whose every texel is opaque, such as the backdrop: the sprite texture times the
// vertex colour written over what is there without blending, which gives the blended sprite's
// pixels for such a texture at a lower cost to a software rasteriser. On both faces, without
// depth writes, in the transparent queue so that it keeps its place among the other sprites. The
// texture comes from the renderer's property block. One program per OpenGL ES level; each text
// carries both stages. The Metal programs take one text per stage, their constants at the offsets
// their items give.
Shader "Game/Opaque Sprite" {
Properties {
	_MainTex ("Sprite Texture", 2D) = "white" {}
}
SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
	Pass {
		Cull Off
		ZWrite Off
		Blend Off
		Program "vp" {
			SubProgram "metal " {
				Bind "vertex" Vertex
				Bind "color" Color
				Bind "texcoord" TexCoord0
				ConstBuffer "$Globals" 64
				Matrix 0 [glstate_matrix_mvp]
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 _glesVertex [[attribute(0)]];
	float4 _glesColor [[attribute(1)]];
	float4 _glesMultiTexCoord0 [[attribute(2)]];
};
struct xlatMtlShaderOutput {
	float4 xlv_POSITION [[position]];
	float4 xlv_COLOR;
	float2 xlv_TEXCOORD0;
};
struct xlatMtlShaderUniform {
	float4x4 glstate_matrix_mvp;
};
vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
	xlatMtlShaderOutput _mtl_o;
	_mtl_o.xlv_POSITION = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
	_mtl_o.xlv_COLOR = _mtl_i._glesColor;
	_mtl_o.xlv_TEXCOORD0 = _mtl_i._glesMultiTexCoord0.xy;
	return _mtl_o;
}
"
			}
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_FragData[0] = texture2D(_MainTex, xlv_TEXCOORD0) * xlv_COLOR;
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
in mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
out mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform lowp sampler2D _MainTex;
in lowp vec4 xlv_COLOR;
in mediump vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = texture(_MainTex, xlv_TEXCOORD0) * xlv_COLOR;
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
	float4 xlv_COLOR;
	float2 xlv_TEXCOORD0;
};
fragment float4 xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], texture2d<float> _MainTex [[texture(0)]], sampler _mtlsmp__MainTex [[sampler(0)]])
{
	return (_MainTex.sample(_mtlsmp__MainTex, _mtl_i.xlv_TEXCOORD0) * _mtl_i.xlv_COLOR);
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
