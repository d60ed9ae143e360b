// Far mesh trees: each quad's four vertices sit at the tree's place and are spread across the
// imposter camera's right and up by their second coordinates; the first gives the atlas column
// and, by its sign, the bottom or top row. Texels the atlas left empty are cut away.
Shader "Hidden/TerrainEngine/BillboardTree" {
Properties {
	_MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
}
SubShader {
	Tags { "Queue" = "Transparent-100" "IgnoreProjector" = "True" "RenderType" = "TreeBillboard" }
	Pass {
		Tags { "LightMode" = "ForwardBase" }
		Cull Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _TreeBillboardCameraRight;
uniform highp vec4 _TreeBillboardCameraUp;
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	highp vec4 position = _glesVertex;
	position.xyz += _glesMultiTexCoord1.x * _TreeBillboardCameraRight.xyz + _glesMultiTexCoord1.y * _TreeBillboardCameraUp.xyz;
	gl_Position = glstate_matrix_mvp * position;
	xlv_COLOR = _glesColor;
	xlv_TEXCOORD0 = vec2(_glesMultiTexCoord0.x, _glesMultiTexCoord0.y > 0.0 ? 1.0 : 0.0);
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
uniform lowp sampler2D _MainTex;
void main() {
	lowp vec4 texel = texture2D(_MainTex, xlv_TEXCOORD0);
	if (texel.a < 0.5)
		discard;
	gl_FragData[0] = vec4(texel.rgb * xlv_COLOR.rgb, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
in highp vec4 _glesMultiTexCoord0;
in highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _TreeBillboardCameraRight;
uniform highp vec4 _TreeBillboardCameraUp;
out lowp vec4 xlv_COLOR;
out mediump vec2 xlv_TEXCOORD0;
void main() {
	highp vec4 position = _glesVertex;
	position.xyz += _glesMultiTexCoord1.x * _TreeBillboardCameraRight.xyz + _glesMultiTexCoord1.y * _TreeBillboardCameraUp.xyz;
	gl_Position = glstate_matrix_mvp * position;
	xlv_COLOR = _glesColor;
	xlv_TEXCOORD0 = vec2(_glesMultiTexCoord0.x, _glesMultiTexCoord0.y > 0.0 ? 1.0 : 0.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in lowp vec4 xlv_COLOR;
in mediump vec2 xlv_TEXCOORD0;
uniform lowp sampler2D _MainTex;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	lowp vec4 texel = texture(_MainTex, xlv_TEXCOORD0);
	if (texel.a < 0.5)
		discard;
	_glesFragData = vec4(texel.rgb * xlv_COLOR.rgb, 1.0);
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
