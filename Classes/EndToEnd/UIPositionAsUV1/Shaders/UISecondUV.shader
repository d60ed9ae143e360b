// Test shader: a UI graphic coloured by its second texture coordinates, red the first over 200
// and green the second over 100; it ignores the vertex colours and textures.
Shader "Test/UISecondUV" {
SubShader {
	Tags { "Queue" = "Transparent" }
	Pass {
		Cull Off
		ZWrite Off
		ZTest Always
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 xlv_TEXCOORD1;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD1 = _glesMultiTexCoord1.xy;
}
#endif
#ifdef FRAGMENT
varying highp vec2 xlv_TEXCOORD1;
void main() {
	gl_FragData[0] = vec4(xlv_TEXCOORD1.x / 200.0, xlv_TEXCOORD1.y / 100.0, 0.0, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_TEXCOORD1;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD1 = _glesMultiTexCoord1.xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
in highp vec2 xlv_TEXCOORD1;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(xlv_TEXCOORD1.x / 200.0, xlv_TEXCOORD1.y / 100.0, 0.0, 1.0);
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
