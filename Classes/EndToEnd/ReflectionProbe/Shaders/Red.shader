// Test shader: plain red.
Shader "Test/Red" {
SubShader {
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
void main() {
	gl_FragData[0] = vec4(1.0, 0.0, 0.0, 1.0);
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
precision highp float;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(1.0, 0.0, 0.0, 1.0);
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
}
