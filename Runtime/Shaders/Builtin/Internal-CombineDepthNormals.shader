// Combines the deferred loops' depth texture and world-space normals ("_CameraNormalsTexture", the
// normal mapped from [-1, 1] to [0, 1] in red, green and blue) into the camera depth-normals
// encoding of "Hidden/Camera-DepthNormalTexture": the view-space normal projected
// stereographically in red and green, the linear depth over the far plane in blue and alpha.
// The depth is linearised for a perspective projection: the deferred paths draw perspective
// cameras only. Pixels nothing was drawn into (depth at the far plane) keep the depth-normals
// texture's clear: a camera-facing normal at the far plane. Drawn as a full-target quad: no blending, depth neither tested nor written.
Shader "Hidden/Internal-CombineDepthNormals" {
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
varying highp vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _WorldToCamera;
varying highp vec2 xlv_TEXCOORD0;
void main() {
	highp float raw = texture2D(_CameraDepthTexture, xlv_TEXCOORD0).r;
	highp float depth = 1.0 / (_ZBufferParams.x * raw + _ZBufferParams.y);
	highp vec3 world = texture2D(_CameraNormalsTexture, xlv_TEXCOORD0).rgb * 2.0 - 1.0;
	highp vec3 n = mat3(_WorldToCamera) * world;
	n = normalize(vec3(n.xy, -n.z));
	highp vec2 normal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
	highp vec2 encoded = fract(vec2(1.0, 255.0) * clamp(depth, 0.0, 0.999));
	encoded.x -= encoded.y / 255.0;
	gl_FragData[0] = raw >= 1.0 ? vec4(0.5, 0.5, 1.0, 1.0) : vec4(normal, encoded);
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
out highp vec2 xlv_TEXCOORD0;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _WorldToCamera;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	highp float raw = texture(_CameraDepthTexture, xlv_TEXCOORD0).r;
	highp float depth = 1.0 / (_ZBufferParams.x * raw + _ZBufferParams.y);
	highp vec3 world = texture(_CameraNormalsTexture, xlv_TEXCOORD0).rgb * 2.0 - 1.0;
	highp vec3 n = mat3(_WorldToCamera) * world;
	n = normalize(vec3(n.xy, -n.z));
	highp vec2 normal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
	highp vec2 encoded = fract(vec2(1.0, 255.0) * clamp(depth, 0.0, 0.999));
	encoded.x -= encoded.y / 255.0;
	_glesFragData = raw >= 1.0 ? vec4(0.5, 0.5, 1.0, 1.0) : vec4(normal, encoded);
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
