// Test shader: shows the constant band of the light-probe lighting its forward base pass is given,
// unlit otherwise, both faces.
Shader "Test/ProbeLit" {
SubShader {
	Tags { "RenderType" = "Opaque" }
	Pass {
		Tags { "LightMode" = "ForwardBase" }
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
uniform highp vec4 zolva_SHAr;
uniform highp vec4 zolva_SHAg;
uniform highp vec4 zolva_SHAb;
void main() {
	gl_FragData[0] = vec4(zolva_SHAr.w, zolva_SHAg.w, zolva_SHAb.w, 1.0);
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
precision highp float;
uniform highp vec4 zolva_SHAr;
uniform highp vec4 zolva_SHAg;
uniform highp vec4 zolva_SHAb;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(zolva_SHAr.w, zolva_SHAg.w, zolva_SHAb.w, 1.0);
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
