// Blends two cube textures at one mip level into the face being drawn: _TexA where _value is 0,
// _TexB where it is 1.
// OpenGL ES 2 fragment programs cannot name a level: that variant reads with the bias _LevelBias,
// the read level less the written mip, as a face drawn over its own mip's pixels samples that mip.
Shader "Hidden/CubeBlend" {
Properties {
	_TexA ("Cube A", Cube) = "" {}
	_TexB ("Cube B", Cube) = "" {}
	_Level ("Level", Float) = 0
	_LevelBias ("Level bias", Float) = 0
	_value ("Value", Float) = 0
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
uniform lowp samplerCube _TexA;
uniform lowp samplerCube _TexB;
uniform highp float _LevelBias;
uniform highp float _value;
varying highp vec3 xlv_TEXCOORD0;
void main() {
	gl_FragData[0] = mix(textureCube(_TexA, xlv_TEXCOORD0, _LevelBias), textureCube(_TexB, xlv_TEXCOORD0, _LevelBias), _value);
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
uniform lowp samplerCube _TexA;
uniform lowp samplerCube _TexB;
uniform highp float _Level;
uniform highp float _value;
in highp vec3 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = mix(textureLod(_TexA, xlv_TEXCOORD0, _Level), textureLod(_TexB, xlv_TEXCOORD0, _Level), _value);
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
