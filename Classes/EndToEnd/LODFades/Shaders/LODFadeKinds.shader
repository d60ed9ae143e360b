// Test shader: adds the vertex colours of a level of detail by its fade kind, on both faces: in
// full outside a fade, weighted by a cross-fade's share, and for a percentage fade weighted by the
// progress through the level plus half blue, which marks the percentage variant.
Shader "Test/LODFadeKinds" {
SubShader {
	Pass {
		Cull Off
		ZWrite Off
		ZTest Always
		Blend One One
		Program "vp" {
			SubProgram "gles " { 
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
uniform highp vec4 zolva_LODFade;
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
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
uniform highp vec4 zolva_LODFade;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = xlv_COLOR;
}
#endif
"
			}
			SubProgram "gles " { Keywords { "LOD_FADE_CROSSFADE" } 
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
uniform highp vec4 zolva_LODFade;
void main() {
	gl_FragData[0] = xlv_COLOR * zolva_LODFade.x;
}
#endif
"
			}
			SubProgram "gles3 " { Keywords { "LOD_FADE_CROSSFADE" } 
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
uniform highp vec4 zolva_LODFade;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = xlv_COLOR * zolva_LODFade.x;
}
#endif
"
			}
			SubProgram "gles " { Keywords { "LOD_FADE_PERCENTAGE" } 
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
uniform highp vec4 zolva_LODFade;
void main() {
	gl_FragData[0] = vec4(xlv_COLOR.rgb * zolva_LODFade.x, 0.0) + vec4(0.0, 0.0, 0.5, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " { Keywords { "LOD_FADE_PERCENTAGE" } 
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
uniform highp vec4 zolva_LODFade;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(xlv_COLOR.rgb * zolva_LODFade.x, 0.0) + vec4(0.0, 0.0, 0.5, 1.0);
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "gles " { "!!GLES" }
			SubProgram "gles3 " { "!!GLES3" }
			SubProgram "gles " { Keywords { "LOD_FADE_CROSSFADE" } "!!GLES" }
			SubProgram "gles3 " { Keywords { "LOD_FADE_CROSSFADE" } "!!GLES3" }
			SubProgram "gles " { Keywords { "LOD_FADE_PERCENTAGE" } "!!GLES" }
			SubProgram "gles3 " { Keywords { "LOD_FADE_PERCENTAGE" } "!!GLES3" }
		}
	}
}
Fallback Off
}
