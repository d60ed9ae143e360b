// Draws objects whose "RenderType" is "Opaque" into the camera depth-normals texture, the encoding
// the deferred depth-normals combine writes too:
// - red and green: the view-space normal n, projected stereographically, n.xy / (n.z + 1),
//   divided by 1.7777 and mapped from [-1, 1] to [0, 1]; a normal facing the camera, (0, 0, 1),
//   is (0.5, 0.5);
// - blue and alpha: the linear depth d, the view distance over the far plane, in two 8-bit steps,
//   d = blue + alpha / 255; the clear value (1, 1) stands for the far plane.
Shader "Hidden/Camera-DepthNormalTexture" {
SubShader {
	Tags { "RenderType" = "Opaque" }
	Pass {
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
varying highp vec4 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0.xyz = normalize(mat3(glstate_matrix_invtrans_modelview0) * _glesNormal);
	xlv_TEXCOORD0.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
varying highp vec4 xlv_TEXCOORD0;
void main() {
	highp vec3 n = normalize(xlv_TEXCOORD0.xyz);
	highp vec2 normal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
	highp vec2 depth = fract(vec2(1.0, 255.0) * clamp(xlv_TEXCOORD0.w, 0.0, 0.999));
	depth.x -= depth.y / 255.0;
	gl_FragData[0] = vec4(normal, depth);
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
out highp vec4 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0.xyz = normalize(mat3(glstate_matrix_invtrans_modelview0) * _glesNormal);
	xlv_TEXCOORD0.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
in highp vec4 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	highp vec3 n = normalize(xlv_TEXCOORD0.xyz);
	highp vec2 normal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
	highp vec2 depth = fract(vec2(1.0, 255.0) * clamp(xlv_TEXCOORD0.w, 0.0, 0.999));
	depth.x -= depth.y / 255.0;
	_glesFragData = vec4(normal, depth);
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
