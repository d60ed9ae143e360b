// Draws a font's glyphs: the glyph coverage is the alpha of the font texture, which scales the
// alpha of the vertex colour times the text colour. Blended over what is there, on both faces,
// without depth writes. One program per OpenGL ES level; each text carries both stages.
Shader "GUI/Font" {
Properties {
	_MainTex ("Font Texture", 2D) = "white" {}
	_Color ("Text Color", Color) = (1, 1, 1, 1)
}
SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
	Pass {
		Cull Off
		ZWrite Off
		Blend SrcAlpha OneMinusSrcAlpha
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor * _Color;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	lowp vec4 color = xlv_COLOR;
	color.a *= texture2D(_MainTex, xlv_TEXCOORD0).a;
	gl_FragData[0] = color;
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
uniform lowp vec4 _Color;
out lowp vec4 xlv_COLOR;
out mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor * _Color;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform lowp sampler2D _MainTex;
in lowp vec4 xlv_COLOR;
in mediump vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	lowp vec4 color = xlv_COLOR;
	color.a *= texture(_MainTex, xlv_TEXCOORD0).a;
	_glesFragData = color;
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
