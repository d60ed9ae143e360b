// Test shader: fills what it draws with the colour of the main light its forward base pass is lit by.
Shader "Test/MainLight" {
SubShader {
	Tags { "Queue" = "Transparent" }
	Pass {
		Tags { "LightMode" = "ForwardBase" }
		Cull Off
		ZWrite Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _LightColor0;
void main() {
	gl_FragData[0] = _LightColor0;
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform lowp vec4 _LightColor0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = _LightColor0;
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
