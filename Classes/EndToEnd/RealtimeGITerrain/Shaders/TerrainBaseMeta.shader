// Test shader: a terrain's base map. Its meta pass draws the terrain's quad at the realtime
// lightmap scale-offset and shows the base map through the main texture's scale and offset, which
// pick the part of the terrain the GI system being rendered holds.
Shader "Test/TerrainBaseMeta" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
}
SubShader {
	Pass {
		Tags { "LightMode" = "Meta" }
		Cull Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec4 _glesMultiTexCoord0;
uniform highp vec4 zolva_DynamicLightmapST;
uniform highp vec4 _MainTex_ST;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = vec4((_glesMultiTexCoord0.xy * zolva_DynamicLightmapST.xy + zolva_DynamicLightmapST.zw) * 2.0 - 1.0, 0.0, 1.0);
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_FragData[0] = vec4(texture2D(_MainTex, xlv_TEXCOORD0).rgb, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in mediump vec4 _glesMultiTexCoord0;
uniform highp vec4 zolva_DynamicLightmapST;
uniform highp vec4 _MainTex_ST;
out mediump vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = vec4((_glesMultiTexCoord0.xy * zolva_DynamicLightmapST.xy + zolva_DynamicLightmapST.zw) * 2.0 - 1.0, 0.0, 1.0);
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform lowp sampler2D _MainTex;
in mediump vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(texture(_MainTex, xlv_TEXCOORD0).rgb, 1.0);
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
