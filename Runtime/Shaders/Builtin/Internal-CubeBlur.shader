// Blurs one mip level of a cube texture into the next: each pixel of the face being drawn averages
// 7 x 7 taps of _MainTex's mip _Level around its direction, weighted binomially across the face's
// tangent plane. Taps lie _Scale * _Radius / 3 texels apart, a texel (_Texel) being one pixel of the
// written mip over the face's width of 2.
// OpenGL ES 2 fragment programs cannot name a level: that variant reads with the bias _LevelBias,
// the read level less the written mip, as a face drawn over its own mip's pixels samples that mip.
Shader "Hidden/CubeBlur" {
Properties {
	_MainTex ("Cube", Cube) = "" {}
	_Texel ("Texel", Float) = 0.0078125
	_Scale ("Scale", Float) = 1
	_Radius ("Radius", Float) = 3
	_Level ("Level", Float) = 0
	_LevelBias ("Level bias", Float) = 0
}
SubShader {
	Pass {
		Cull Off
		ZTest Always
		ZWrite Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
uniform lowp samplerCube _MainTex;
uniform highp float _Texel;
uniform highp float _Scale;
uniform highp float _Radius;
uniform highp float _LevelBias;
varying highp vec3 xlv_TEXCOORD0;
#define SAMPLE textureCube
void main() {
	highp float kBinomial[7];
	kBinomial[0] = 1.0; kBinomial[1] = 6.0; kBinomial[2] = 15.0; kBinomial[3] = 20.0;
	kBinomial[4] = 15.0; kBinomial[5] = 6.0; kBinomial[6] = 1.0;
	highp vec3 dir = normalize(xlv_TEXCOORD0);
	highp vec3 axis = abs(dir);
	highp vec3 u = axis.x > 0.5 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
	highp vec3 v = normalize(cross(dir, u));
	u = cross(v, dir);
	highp float step = 2.0 * _Texel * _Scale * _Radius / 3.0;
	highp vec4 sum = vec4(0.0);
	highp float total = 0.0;
	for (int i = -3; i <= 3; ++i) {
		for (int j = -3; j <= 3; ++j) {
			highp float weight = kBinomial[i + 3] * kBinomial[j + 3];
			highp vec3 tap = dir + (float(i) * u + float(j) * v) * step;
			sum += SAMPLE(_MainTex, tap, _LevelBias) * weight;
			total += weight;
		}
	}
	gl_FragData[0] = sum / total;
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
out highp vec3 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp samplerCube _MainTex;
uniform highp float _Texel;
uniform highp float _Scale;
uniform highp float _Radius;
uniform highp float _Level;
in highp vec3 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
#define SAMPLE textureLod
const highp float kBinomial[7] = float[7](1.0, 6.0, 15.0, 20.0, 15.0, 6.0, 1.0);
void main() {
	highp vec3 dir = normalize(xlv_TEXCOORD0);
	highp vec3 axis = abs(dir);
	highp vec3 u = axis.x > 0.5 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
	highp vec3 v = normalize(cross(dir, u));
	u = cross(v, dir);
	highp float step = 2.0 * _Texel * _Scale * _Radius / 3.0;
	highp vec4 sum = vec4(0.0);
	highp float total = 0.0;
	for (int i = -3; i <= 3; ++i) {
		for (int j = -3; j <= 3; ++j) {
			highp float weight = kBinomial[i + 3] * kBinomial[j + 3];
			highp vec3 tap = dir + (float(i) * u + float(j) * v) * step;
			sum += SAMPLE(_MainTex, tap, _Level) * weight;
			total += weight;
		}
	}
	_glesFragData = sum / total;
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
