// A mesh tree's prototype as the imposter camera draws it into the atlas: the texture times the
// tree's colour under flat ambient light, opaque, so that the billboard shader keeps its texels.
Shader "Hidden/TerrainEngine/Soft Occlusion Rendertex" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
}
SubShader {
	Tags { "RenderType" = "Opaque" }
	Pass {
		Cull Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
varying mediump vec2 xlv_TEXCOORD0;
uniform lowp vec4 zolva_AmbientSky;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
void main() {
	lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
	gl_FragData[0] = vec4(albedo.rgb * zolva_AmbientSky.rgb, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in mediump vec2 xlv_TEXCOORD0;
uniform lowp vec4 zolva_AmbientSky;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
	_glesFragData = vec4(albedo.rgb * zolva_AmbientSky.rgb, 1.0);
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
