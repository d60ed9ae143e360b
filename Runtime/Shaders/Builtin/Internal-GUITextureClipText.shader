// Draws GUI text cut to the visible rect of the GUI clip: the vertex colour times "_Color", its
// alpha times the glyph coverage (the alpha of "_MainTex") and the alpha of "_GUIClipTexture".
// The eye-space position (GUI content coordinates: the GUI draws with an identity view) goes
// through "_GUIClipTextureMatrix" into the clip texture, whose alpha is 0 outside the visible rect.
// Blended over what is there, on both faces, whatever the depth. One program per OpenGL ES level.
Shader "Hidden/Internal-GUITextureClipText" {
Properties {
	_MainTex ("Font Texture", 2D) = "white" {}
	_Color ("Tint", Color) = (1, 1, 1, 1)
}
SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
	Pass {
		Cull Off
		ZTest Always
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
uniform lowp vec4 _Color;
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor * _Color;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
	xlv_TEXCOORD1 = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * _glesVertex)).xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main() {
	lowp vec4 color = xlv_COLOR;
	color.a *= texture2D(_MainTex, xlv_TEXCOORD0).a;
	color.a *= texture2D(_GUIClipTexture, xlv_TEXCOORD1).a;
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
uniform lowp vec4 _Color;
out lowp vec4 xlv_COLOR;
out mediump vec2 xlv_TEXCOORD0;
out highp vec2 xlv_TEXCOORD1;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_COLOR = _glesColor * _Color;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
	xlv_TEXCOORD1 = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * _glesVertex)).xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
in lowp vec4 xlv_COLOR;
in mediump vec2 xlv_TEXCOORD0;
in highp vec2 xlv_TEXCOORD1;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	lowp vec4 color = xlv_COLOR;
	color.a *= texture(_MainTex, xlv_TEXCOORD0).a;
	color.a *= texture(_GUIClipTexture, xlv_TEXCOORD1).a;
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
