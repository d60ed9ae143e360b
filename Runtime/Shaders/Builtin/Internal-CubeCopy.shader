// Copies one mip level of a cube texture into the face being drawn: each pixel reads _MainTex at
// its own direction (the quad's 3-component texture coordinate) from mip _Level, which may be
// fractional to resample between two levels.
// OpenGL ES 2 fragment programs cannot name a level: that variant reads with the bias _LevelBias,
// the read level less the written mip, as a face drawn over its own mip's pixels samples that mip.
Shader "Hidden/CubeCopy" {
Properties {
	_MainTex ("Cube", Cube) = "" {}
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
uniform highp float _LevelBias;
varying highp vec3 xlv_TEXCOORD0;
void main() {
	gl_FragData[0] = textureCube(_MainTex, xlv_TEXCOORD0, _LevelBias);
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
uniform highp float _Level;
in highp vec3 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = textureLod(_MainTex, xlv_TEXCOORD0, _Level);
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
