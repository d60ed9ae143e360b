// Test shader: a one-pass sky drawn on the sphere, each direction shown as a colour (its x, y and
// z from -1 to 1 as red, green and blue from 0 to 1).
Shader "Test/DirectionSky" {
SubShader {
	Tags { "Queue" = "Background" }
	Pass {
		Cull Off
		ZWrite Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 direction;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	direction = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
varying highp vec3 direction;
void main() {
	gl_FragData[0] = vec4(normalize(direction) * 0.5 + 0.5, 1.0);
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
out highp vec3 direction;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	direction = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
in highp vec3 direction;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(normalize(direction) * 0.5 + 0.5, 1.0);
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
