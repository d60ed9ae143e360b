// A GI texture over the debug view's quad. _Decode_HDR.x > 0 scales colour by that range times
// alpha; GI output is linear, so a gamma-space frame shows it converted when
// _ConvertToLinearSpace is set. _StaticUV1 picks the static or the realtime lightmap placement.
Shader "Hidden/GIDebug/TextureUV" {
Properties {
	_MainTex ("Texture", 2D) = "white" {}
	_Decode_HDR ("Decode", Vector) = (-1,1,0,0)
	_ConvertToLinearSpace ("Convert", Float) = 0
	_StaticUV1 ("Static UV1", Float) = 0
}
SubShader {
	Pass {
		Cull Off
		ZTest Always
		ZWrite Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 zolva_LightmapST;
uniform highp vec4 zolva_DynamicLightmapST;
uniform highp float _StaticUV1;
varying highp vec2 xlv_TEXCOORD0;
void main() {
	highp vec4 st = _StaticUV1 > 0.5 ? zolva_LightmapST : zolva_DynamicLightmapST;
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * st.xy + st.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
varying highp vec2 xlv_TEXCOORD0;
void main() {
	highp vec4 c = texture2D(_MainTex, xlv_TEXCOORD0);
	highp vec3 rgb = _Decode_HDR.x > 0.0 ? c.rgb * (_Decode_HDR.x * c.a) : c.rgb;
	if (_ConvertToLinearSpace > 0.5)
		rgb = pow(max(rgb, vec3(0.0)), vec3(0.4545454));
	gl_FragData[0] = vec4(rgb, 1.0);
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
uniform highp vec4 zolva_LightmapST;
uniform highp vec4 zolva_DynamicLightmapST;
uniform highp float _StaticUV1;
out highp vec2 xlv_TEXCOORD0;
void main() {
	highp vec4 st = _StaticUV1 > 0.5 ? zolva_LightmapST : zolva_DynamicLightmapST;
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * st.xy + st.zw;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	highp vec4 c = texture(_MainTex, xlv_TEXCOORD0);
	highp vec3 rgb = _Decode_HDR.x > 0.0 ? c.rgb * (_Decode_HDR.x * c.a) : c.rgb;
	if (_ConvertToLinearSpace > 0.5)
		rgb = pow(max(rgb, vec3(0.0)), vec3(0.4545454));
	_glesFragData = vec4(rgb, 1.0);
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
