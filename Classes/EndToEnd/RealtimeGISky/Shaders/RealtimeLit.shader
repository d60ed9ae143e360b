// Test shader: the renderer's realtime lightmap, RGBM-decoded, at its first texture coordinates
// through the dynamic lightmap scale-offset; its meta pass gives the GI white albedo over the
// whole system.
Shader "Test/RealtimeLit" {
SubShader {
	Pass {
		Cull Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 zolva_DynamicLightmapST;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * zolva_DynamicLightmapST.xy + zolva_DynamicLightmapST.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D zolva_DynamicLightmap;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	lowp vec4 rgbm = texture2D(zolva_DynamicLightmap, xlv_TEXCOORD0);
	gl_FragData[0] = vec4(rgbm.rgb * rgbm.a * 5.0, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 zolva_DynamicLightmapST;
out mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * zolva_DynamicLightmapST.xy + zolva_DynamicLightmapST.zw;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform lowp sampler2D zolva_DynamicLightmap;
in mediump vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	lowp vec4 rgbm = texture(zolva_DynamicLightmap, xlv_TEXCOORD0);
	_glesFragData = vec4(rgbm.rgb * rgbm.a * 5.0, 1.0);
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
	Pass {
		Tags { "LightMode" = "Meta" }
		Cull Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec4 _glesMultiTexCoord0;
void main() {
	gl_Position = vec4(_glesMultiTexCoord0.xy * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
void main() {
	gl_FragData[0] = vec4(1.0, 1.0, 1.0, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in mediump vec4 _glesMultiTexCoord0;
void main() {
	gl_Position = vec4(_glesMultiTexCoord0.xy * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(1.0, 1.0, 1.0, 1.0);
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
