// Test shader: the colour at the middle of the renderer's baked lightmap, unlit otherwise, both
// faces.
Shader "Test/LightmapShow" {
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
uniform lowp sampler2D zolva_Lightmap;
void main() {
	gl_FragData[0] = vec4(texture2D(zolva_Lightmap, vec2(0.5, 0.5)).rgb, 1.0);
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
uniform lowp sampler2D zolva_Lightmap;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(texture(zolva_Lightmap, vec2(0.5, 0.5)).rgb, 1.0);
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
