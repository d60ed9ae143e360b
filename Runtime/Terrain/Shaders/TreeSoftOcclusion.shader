// Near mesh trees: the mesh scaled by the instance, bent by the tree's bend matrix and squashed
// towards the billboard plane in the cross-fade band; the texture times the material's and the
// instance's colours under flat ambient light. Its billboard shader draws it into the atlas.
Shader "Nature/Tree Soft Occlusion" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
}
SubShader {
	Tags { "RenderType" = "TreeOpaque" }
	Pass {
		Tags { "LightMode" = "ForwardBase" }
		Cull Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _TreeInstanceScale;
uniform highp vec4 _SquashPlaneNormal;
uniform highp float _SquashAmount;
varying mediump vec2 xlv_TEXCOORD0;
void main() {
	highp vec4 position = vec4(_glesVertex.xyz * _TreeInstanceScale.xyz, 1.0);
	position = _TerrainEngineBendTree * position;
	highp vec3 normal = _SquashPlaneNormal.xyz;
	highp float offset = dot(position.xyz, normal) + _SquashPlaneNormal.w;
	position.xyz -= normal * offset * (1.0 - _SquashAmount);
	gl_Position = glstate_matrix_mvp * position;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
varying mediump vec2 xlv_TEXCOORD0;
uniform lowp vec4 zolva_AmbientSky;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp vec4 _TreeInstanceColor;
void main() {
	lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color * _TreeInstanceColor;
	gl_FragData[0] = vec4(albedo.rgb * zolva_AmbientSky.rgb, 1.0);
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
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _TreeInstanceScale;
uniform highp vec4 _SquashPlaneNormal;
uniform highp float _SquashAmount;
out mediump vec2 xlv_TEXCOORD0;
void main() {
	highp vec4 position = vec4(_glesVertex.xyz * _TreeInstanceScale.xyz, 1.0);
	position = _TerrainEngineBendTree * position;
	highp vec3 normal = _SquashPlaneNormal.xyz;
	highp float offset = dot(position.xyz, normal) + _SquashPlaneNormal.w;
	position.xyz -= normal * offset * (1.0 - _SquashAmount);
	gl_Position = glstate_matrix_mvp * position;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
in mediump vec2 xlv_TEXCOORD0;
uniform lowp vec4 zolva_AmbientSky;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp vec4 _TreeInstanceColor;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color * _TreeInstanceColor;
	_glesFragData = vec4(albedo.rgb * zolva_AmbientSky.rgb, 1.0);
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
Dependency "BillboardShader" = "Hidden/TerrainEngine/Soft Occlusion Rendertex"
Fallback Off
}
