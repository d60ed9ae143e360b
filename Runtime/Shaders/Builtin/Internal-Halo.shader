// Draws halos where the scene puts them: a soft radial fall-off around the centre of the texture
// coordinates (1 at (0.5, 0.5), 0 from half a unit away), times the vertex colour, added to the
// target, on both faces, behind nearer geometry, writing no depth. No texture. One program per
// OpenGL ES level.
Shader "Hidden/Internal-Halo" {
SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
	Pass {
		Cull Off
		ZWrite Off
		Blend One One
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	mediump float falloff = clamp(1.0 - 2.0 * length(xlv_TEXCOORD0 - vec2(0.5)), 0.0, 1.0);
	gl_FragData[0] = xlv_COLOR * (falloff * falloff);
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
in mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
out mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
in mediump vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	mediump float falloff = clamp(1.0 - 2.0 * length(xlv_TEXCOORD0 - vec2(0.5)), 0.0, 1.0);
	_glesFragData = xlv_COLOR * (falloff * falloff);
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
