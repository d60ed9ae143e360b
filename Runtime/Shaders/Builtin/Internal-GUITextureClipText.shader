// Draws GUI text cut to the visible rect of the GUI clip: the vertex colour times "_Color", its
// alpha times the glyph coverage (the alpha of "_MainTex") and the alpha of "_GUIClipTexture".
// The eye-space position (GUI content coordinates: the GUI draws with an identity view) goes
// through "_GUIClipTextureMatrix" into the clip texture, whose alpha is 0 outside the visible rect.
// Blended over what is there, on both faces, whatever the depth. One program per OpenGL ES level.
// The Metal programs take one text per stage, their constants at the offsets their items give.
Shader "Hidden/Internal-GUITextureClipText" {
Properties {
	_MainTex ("Font Texture", 2D) = "white" {}
	_Color ("Tint", Color) = (1, 1, 1, 1)
}
SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
	Pass {
		Cull Off
		ZTest Always
		ZWrite Off
		Blend SrcAlpha OneMinusSrcAlpha
		Program "vp" {
			SubProgram "metal " {
				Bind "vertex" Vertex
				Bind "color" Color
				Bind "texcoord" TexCoord0
				ConstBuffer "$Globals" 208
				Matrix 0 [glstate_matrix_mvp]
				Matrix 64 [glstate_matrix_modelview0]
				Matrix 128 [_GUIClipTextureMatrix]
				Vector 192 [_Color]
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
	float2 xlv_TEXCOORD1;
};
struct xlatMtlShaderUniform {
	float4x4 glstate_matrix_mvp;
	float4x4 glstate_matrix_modelview0;
	float4x4 _GUIClipTextureMatrix;
	float4 _Color;
};
vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
	xlatMtlShaderOutput _mtl_o;
	_mtl_o.xlv_POSITION = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
	_mtl_o.xlv_COLOR = (_mtl_i._glesColor * _mtl_u._Color);
	_mtl_o.xlv_TEXCOORD0 = _mtl_i._glesMultiTexCoord0.xy;
	_mtl_o.xlv_TEXCOORD1 = (_mtl_u._GUIClipTextureMatrix * (_mtl_u.glstate_matrix_modelview0 * _mtl_i._glesVertex)).xy;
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
uniform lowp vec4 _Color;
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor * _Color;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
	xlv_TEXCOORD1 = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * _glesVertex)).xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main() {
	lowp vec4 color = xlv_COLOR;
	color.a *= texture2D(_MainTex, xlv_TEXCOORD0).a;
	color.a *= texture2D(_GUIClipTexture, xlv_TEXCOORD1).a;
	gl_FragData[0] = color;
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
uniform lowp vec4 _Color;
out lowp vec4 xlv_COLOR;
out mediump vec2 xlv_TEXCOORD0;
out highp vec2 xlv_TEXCOORD1;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor * _Color;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
	xlv_TEXCOORD1 = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * _glesVertex)).xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
in lowp vec4 xlv_COLOR;
in mediump vec2 xlv_TEXCOORD0;
in highp vec2 xlv_TEXCOORD1;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	lowp vec4 color = xlv_COLOR;
	color.a *= texture(_MainTex, xlv_TEXCOORD0).a;
	color.a *= texture(_GUIClipTexture, xlv_TEXCOORD1).a;
	_glesFragData = color;
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "metal " {
				SetTexture 0 [_MainTex] 2D 0
				SetTexture 1 [_GUIClipTexture] 2D 1
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
	float4 xlv_COLOR;
	float2 xlv_TEXCOORD0;
	float2 xlv_TEXCOORD1;
};
fragment float4 xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], texture2d<float> _MainTex [[texture(0)]], sampler _mtlsmp__MainTex [[sampler(0)]], texture2d<float> _GUIClipTexture [[texture(1)]], sampler _mtlsmp__GUIClipTexture [[sampler(1)]])
{
	float4 color = _mtl_i.xlv_COLOR;
	color.w = (color.w * _MainTex.sample(_mtlsmp__MainTex, _mtl_i.xlv_TEXCOORD0).w);
	color.w = (color.w * _GUIClipTexture.sample(_mtlsmp__GUIClipTexture, _mtl_i.xlv_TEXCOORD1).w);
	return color;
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
