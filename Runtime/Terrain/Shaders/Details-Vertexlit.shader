// Detail meshes: the atlas texel times the vertex colour, lit by the flat ambient light and the
// first directional light, cut at _Cutoff and faded out towards the detail distance.
Shader "Hidden/TerrainEngine/Details/Vertexlit" {
Properties {
	_MainTex ("Main Texture", 2D) = "white" {}
	_Cutoff ("Cutoff", float) = 0.5
}
SubShader {
	Tags { "RenderType" = "Opaque" }
	Pass {
		Tags { "LightMode" = "ForwardBase" }
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute mediump vec3 _glesNormal;
attribute mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform lowp vec4 zolva_AmbientSky;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _CameraPosition;
uniform highp float _maxDistanceSqr;
varying lowp vec4 xlv_COLOR;
varying mediump vec3 xlv_LIGHT;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	mediump vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
	xlv_LIGHT = zolva_AmbientSky.rgb + _LightColor0.rgb * max(dot(normal, _WorldSpaceLightPos0.xyz), 0.0);
	highp vec3 offset = _glesVertex.xyz - _CameraPosition.xyz;
	highp float fade = clamp(2.0 * (_maxDistanceSqr - dot(offset, offset)) * _CameraPosition.w, 0.0, 1.0);
	xlv_COLOR = vec4(_glesColor.rgb, fade);
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
varying mediump vec3 xlv_LIGHT;
varying mediump vec2 xlv_TEXCOORD0;
uniform lowp sampler2D _MainTex;
uniform lowp float _Cutoff;
void main() {
	lowp vec4 texel = texture2D(_MainTex, xlv_TEXCOORD0);
	lowp float alpha = texel.a * xlv_COLOR.a;
	if (alpha < _Cutoff)
		discard;
	gl_FragData[0] = vec4(texel.rgb * xlv_COLOR.rgb * xlv_LIGHT, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
in mediump vec3 _glesNormal;
in mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform lowp vec4 zolva_AmbientSky;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _CameraPosition;
uniform highp float _maxDistanceSqr;
out lowp vec4 xlv_COLOR;
out mediump vec3 xlv_LIGHT;
out mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	mediump vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
	xlv_LIGHT = zolva_AmbientSky.rgb + _LightColor0.rgb * max(dot(normal, _WorldSpaceLightPos0.xyz), 0.0);
	highp vec3 offset = _glesVertex.xyz - _CameraPosition.xyz;
	highp float fade = clamp(2.0 * (_maxDistanceSqr - dot(offset, offset)) * _CameraPosition.w, 0.0, 1.0);
	xlv_COLOR = vec4(_glesColor.rgb, fade);
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
in mediump vec3 xlv_LIGHT;
in mediump vec2 xlv_TEXCOORD0;
uniform lowp sampler2D _MainTex;
uniform lowp float _Cutoff;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	lowp vec4 texel = texture(_MainTex, xlv_TEXCOORD0);
	lowp float alpha = texel.a * xlv_COLOR.a;
	if (alpha < _Cutoff)
		discard;
	_glesFragData = vec4(texel.rgb * xlv_COLOR.rgb * xlv_LIGHT, 1.0);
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
