// Test shader: the renderer's first reflection probe seen straight ahead (+z), sharp (mip 0) left of
// the screen's centre and blurred (mip 5) right of it. OpenGL ES 2 names a level only in vertex
// programs, so that variant reads there: the direction is the same at every corner.
Shader "Test/ProbeView" {
SubShader {
	Pass {
		Cull Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp samplerCube zolva_SpecCube0;
varying lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = textureCubeLod(zolva_SpecCube0, vec3(0.0, 0.0, 1.0), gl_Position.x < 0.0 ? 0.0 : 5.0);
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() {
	gl_FragData[0] = xlv_COLOR;
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
out mediump float xlv_LEVEL;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_LEVEL = gl_Position.x < 0.0 ? 0.0 : 5.0;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp samplerCube zolva_SpecCube0;
in mediump float xlv_LEVEL;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = textureLod(zolva_SpecCube0, vec3(0.0, 0.0, 1.0), xlv_LEVEL);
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
