// Plain diffuse: the main texture times the colour, lit by the flat ambient light and the first
// directional light. Terrains draw their far patches with it over their base map.
Shader "Legacy Shaders/Diffuse" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_MainTex ("Base (RGB)", 2D) = "white" {}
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
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
void main() {
	lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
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
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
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
