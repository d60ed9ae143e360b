// Adds four more terrain layers over the first pass, lit as the first pass lights its own.
Shader "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass" {
Properties {
	_Control ("Control (RGBA)", 2D) = "red" {}
	_Splat0 ("Layer 0", 2D) = "white" {}
	_Splat1 ("Layer 1", 2D) = "white" {}
	_Splat2 ("Layer 2", 2D) = "white" {}
	_Splat3 ("Layer 3", 2D) = "white" {}
}
SubShader {
	Tags { "Queue" = "Geometry-99" "RenderType" = "Opaque" "SplatCount" = "4" }
	Pass {
		Tags { "LightMode" = "ForwardBase" }
		Blend One One
		ZWrite Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
varying mediump vec2 xlv_TEXCOORD0;
varying mediump vec3 xlv_NORMAL;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
	xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying mediump vec2 xlv_TEXCOORD0;
varying mediump vec3 xlv_NORMAL;
uniform lowp vec4 zolva_AmbientSky;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform lowp sampler2D _Splat1;
uniform highp vec4 _Splat1_ST;
uniform lowp sampler2D _Splat2;
uniform highp vec4 _Splat2_ST;
uniform lowp sampler2D _Splat3;
uniform highp vec4 _Splat3_ST;
void main() {
	lowp vec4 control = texture2D(_Control, xlv_TEXCOORD0);
	lowp vec4 albedo = control.r * texture2D(_Splat0, xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw) + control.g * texture2D(_Splat1, xlv_TEXCOORD0 * _Splat1_ST.xy + _Splat1_ST.zw) + control.b * texture2D(_Splat2, xlv_TEXCOORD0 * _Splat2_ST.xy + _Splat2_ST.zw) + control.a * texture2D(_Splat3, xlv_TEXCOORD0 * _Splat3_ST.xy + _Splat3_ST.zw);
	albedo.a = 0.0;
	mediump vec3 lighting = zolva_AmbientSky.rgb + _LightColor0.rgb * max(dot(normalize(xlv_NORMAL), _WorldSpaceLightPos0.xyz), 0.0);
	gl_FragData[0] = vec4(albedo.rgb * lighting, albedo.a);
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out mediump vec2 xlv_TEXCOORD0;
out mediump vec3 xlv_NORMAL;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
	xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in mediump vec2 xlv_TEXCOORD0;
in mediump vec3 xlv_NORMAL;
uniform lowp vec4 zolva_AmbientSky;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp sampler2D _Control;
uniform lowp sampler2D _Splat0;
uniform highp vec4 _Splat0_ST;
uniform lowp sampler2D _Splat1;
uniform highp vec4 _Splat1_ST;
uniform lowp sampler2D _Splat2;
uniform highp vec4 _Splat2_ST;
uniform lowp sampler2D _Splat3;
uniform highp vec4 _Splat3_ST;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	lowp vec4 control = texture(_Control, xlv_TEXCOORD0);
	lowp vec4 albedo = control.r * texture(_Splat0, xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw) + control.g * texture(_Splat1, xlv_TEXCOORD0 * _Splat1_ST.xy + _Splat1_ST.zw) + control.b * texture(_Splat2, xlv_TEXCOORD0 * _Splat2_ST.xy + _Splat2_ST.zw) + control.a * texture(_Splat3, xlv_TEXCOORD0 * _Splat3_ST.xy + _Splat3_ST.zw);
	albedo.a = 0.0;
	mediump vec3 lighting = zolva_AmbientSky.rgb + _LightColor0.rgb * max(dot(normalize(xlv_NORMAL), _WorldSpaceLightPos0.xyz), 0.0);
	_glesFragData = vec4(albedo.rgb * lighting, albedo.a);
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "gles " { "!!GLES" }
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
}
Fallback Off
}
