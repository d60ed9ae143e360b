// Test shader: fills what it draws with the ambient sky colour built-in the render settings set up.
Shader "Test/Ambient" {
SubShader {
	Tags { "Queue" = "Transparent" }
	Pass {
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
uniform lowp vec4 zolva_AmbientSky;
void main() {
	gl_FragData[0] = zolva_AmbientSky;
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
uniform lowp vec4 zolva_AmbientSky;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = zolva_AmbientSky;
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
