// A mesh drawn at its lightmap UVs instead of its positions, in one colour: the lightmap charts
// of the GI debug view. _StaticUV1 picks the static UVs (channel 1) placed by zolva_LightmapST,
// else the realtime UVs (channel 2) placed by zolva_DynamicLightmapST.
Shader "Hidden/GIDebug/UV1sAsPositions" {
Properties {
	_Color ("Color", Color) = (1,1,1,1)
	_StaticUV1 ("Static UV1", Float) = 0
}
SubShader {
	Pass {
		Cull Off
		ZTest Always
		ZWrite Off
		Blend SrcAlpha OneMinusSrcAlpha
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesMultiTexCoord1;
attribute highp vec4 _glesMultiTexCoord2;
uniform highp vec4 zolva_LightmapST;
uniform highp vec4 zolva_DynamicLightmapST;
uniform highp float _StaticUV1;
void main() {
	highp vec2 uv = _StaticUV1 > 0.5 ? _glesMultiTexCoord1.xy * zolva_LightmapST.xy + zolva_LightmapST.zw
	                                 : _glesMultiTexCoord2.xy * zolva_DynamicLightmapST.xy + zolva_DynamicLightmapST.zw;
	gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
void main() {
	gl_FragData[0] = _Color;
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesMultiTexCoord1;
in highp vec4 _glesMultiTexCoord2;
uniform highp vec4 zolva_LightmapST;
uniform highp vec4 zolva_DynamicLightmapST;
uniform highp float _StaticUV1;
void main() {
	highp vec2 uv = _StaticUV1 > 0.5 ? _glesMultiTexCoord1.xy * zolva_LightmapST.xy + zolva_LightmapST.zw
	                                 : _glesMultiTexCoord2.xy * zolva_DynamicLightmapST.xy + zolva_DynamicLightmapST.zw;
	gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp vec4 _Color;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = _Color;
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
