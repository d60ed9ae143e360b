// Test shader: shows the tree wind a renderer's property block carries as a colour: red the
// tree wind's "_WindEnabled", green its strength (the wind vector's w), blue the z of the
// wind-zone vector "_Wind" that trees without a wind asset get.
Shader "Test/WindColor" {
Properties {
	_WindQuality ("Wind quality", Float) = 1
}
SubShader {
	Pass {
		Cull Off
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
uniform highp float _WindEnabled;
uniform highp vec4 _ST_WindVector;
uniform highp vec4 _Wind;
void main() {
	gl_FragData[0] = vec4(_WindEnabled, _ST_WindVector.w, _Wind.z, 1.0);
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
uniform highp float _WindEnabled;
uniform highp vec4 _ST_WindVector;
uniform highp vec4 _Wind;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(_WindEnabled, _ST_WindVector.w, _Wind.z, 1.0);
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
