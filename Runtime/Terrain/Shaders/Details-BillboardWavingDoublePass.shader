// Grass billboards: each vertex sits at its instance's place and is spread across the view by its
// tangent's corner offset along the camera's right and up; the tops sway with the wind and take on
// the waving tint, the texels are cut at _Cutoff and fade out towards the detail distance.
Shader "Hidden/TerrainEngine/Details/BillboardWavingDoublePass" {
Properties {
	_WavingTint ("Fade Color", Color) = (0.7,0.6,0.5,0)
	_MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
	_WaveAndDistance ("Wave and distance", Vector) = (12, 3.6, 1, 1)
	_Cutoff ("Cutoff", float) = 0.5
}
SubShader {
	Tags { "Queue" = "Geometry+200" "RenderType" = "GrassBillboard" }
	Pass {
		Tags { "LightMode" = "ForwardBase" }
		Cull Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute mediump vec4 _glesMultiTexCoord0;
attribute highp vec4 _glesTANGENT;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _CameraPosition;
uniform highp vec4 _WaveAndDistance;
uniform lowp vec4 _WavingTint;
uniform highp vec4 _CameraRight;
uniform highp vec4 _CameraUp;
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	highp vec4 position = _glesVertex;
	position.xyz += _glesTANGENT.x * _CameraRight.xyz + _glesTANGENT.y * _CameraUp.xyz;
	highp float phase = _WaveAndDistance.x * _WaveAndDistance.y + (position.x + position.z) * 0.1;
	highp float sway = sin(phase) * _WaveAndDistance.z * _glesColor.a * 0.1;
	position.xz += vec2(sway, sway * 0.5);
	highp vec3 offset = position.xyz - _CameraPosition.xyz;
	highp float fade = clamp(2.0 * (_WaveAndDistance.w - dot(offset, offset)) * _CameraPosition.w, 0.0, 1.0);
	lowp vec3 tint = mix(vec3(1.0), _WavingTint.rgb, abs(sin(phase)) * _glesColor.a * _WavingTint.a);
	gl_Position = glstate_matrix_mvp * position;
	xlv_COLOR = vec4(_glesColor.rgb * tint, fade);
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
uniform lowp vec4 zolva_AmbientSky;
uniform lowp sampler2D _MainTex;
uniform lowp float _Cutoff;
void main() {
	lowp vec4 texel = texture2D(_MainTex, xlv_TEXCOORD0);
	lowp float alpha = texel.a * xlv_COLOR.a;
	if (alpha < _Cutoff)
		discard;
	gl_FragData[0] = vec4(texel.rgb * xlv_COLOR.rgb * zolva_AmbientSky.rgb, 1.0);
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
in highp vec4 _glesTANGENT;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _CameraPosition;
uniform highp vec4 _WaveAndDistance;
uniform lowp vec4 _WavingTint;
uniform highp vec4 _CameraRight;
uniform highp vec4 _CameraUp;
out lowp vec4 xlv_COLOR;
out mediump vec2 xlv_TEXCOORD0;
void main() {
	highp vec4 position = _glesVertex;
	position.xyz += _glesTANGENT.x * _CameraRight.xyz + _glesTANGENT.y * _CameraUp.xyz;
	highp float phase = _WaveAndDistance.x * _WaveAndDistance.y + (position.x + position.z) * 0.1;
	highp float sway = sin(phase) * _WaveAndDistance.z * _glesColor.a * 0.1;
	position.xz += vec2(sway, sway * 0.5);
	highp vec3 offset = position.xyz - _CameraPosition.xyz;
	highp float fade = clamp(2.0 * (_WaveAndDistance.w - dot(offset, offset)) * _CameraPosition.w, 0.0, 1.0);
	lowp vec3 tint = mix(vec3(1.0), _WavingTint.rgb, abs(sin(phase)) * _glesColor.a * _WavingTint.a);
	gl_Position = glstate_matrix_mvp * position;
	xlv_COLOR = vec4(_glesColor.rgb * tint, fade);
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
in mediump vec2 xlv_TEXCOORD0;
uniform lowp vec4 zolva_AmbientSky;
uniform lowp sampler2D _MainTex;
uniform lowp float _Cutoff;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	lowp vec4 texel = texture(_MainTex, xlv_TEXCOORD0);
	lowp float alpha = texel.a * xlv_COLOR.a;
	if (alpha < _Cutoff)
		discard;
	_glesFragData = vec4(texel.rgb * xlv_COLOR.rgb * zolva_AmbientSky.rgb, 1.0);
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
