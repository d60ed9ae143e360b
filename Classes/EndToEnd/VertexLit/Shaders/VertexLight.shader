// Test shader of the vertex-lit path: its one pass draws the colour of the first vertex light the
// loop set up, so a surface shows which light reached it.
Shader "Test/VertexLight" {
SubShader {
	Pass {
		Tags { "LightMode" = "Vertex" }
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
uniform highp vec4 zolva_LightColor0;
void main() {
	gl_FragData[0] = vec4(zolva_LightColor0.rgb, 1.0);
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
uniform highp vec4 zolva_LightColor0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(zolva_LightColor0.rgb, 1.0);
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
