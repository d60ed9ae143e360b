// Gathers a directional light's cascaded shadow map into a screen-sized texture: each pixel
// rebuilds its world position from the camera's depth texture and the quad's ray to the far plane
// (the normal, camera space with z forward), picks the first cascade whose sphere holds it, and
// writes how lit it is, 1 lit to the light's shadow strength in shadow. The second subshader
// filters 5 x 5 map texels for soft shadows.
Shader "Hidden/Internal-PrePassCollectShadows" {
Properties {
	_ShadowMapTexture ("Shadow map", 2D) = "white" {}
}
SubShader {
	Pass {
		Cull Off
		ZTest Always
		ZWrite Off
		Program "vp" {
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
in highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
	xlv_TEXCOORD1 = _glesNormal;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 zolva_ShadowSplitSpheres0;
uniform highp vec4 zolva_ShadowSplitSpheres1;
uniform highp vec4 zolva_ShadowSplitSpheres2;
uniform highp vec4 zolva_ShadowSplitSpheres3;
uniform highp vec4 zolva_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
layout(location = 0) out mediump vec4 _glesFragData;
vec4 ShadowCoord() {
	float depth = texture(_CameraDepthTexture, xlv_TEXCOORD0).x;
	float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
	vec3 view = xlv_TEXCOORD1 * linear01;
	vec4 world = _CameraToWorld * vec4(view.xy, -view.z, 1.0);
	vec3 d0 = world.xyz - zolva_ShadowSplitSpheres0.xyz;
	vec3 d1 = world.xyz - zolva_ShadowSplitSpheres1.xyz;
	vec3 d2 = world.xyz - zolva_ShadowSplitSpheres2.xyz;
	vec3 d3 = world.xyz - zolva_ShadowSplitSpheres3.xyz;
	vec4 distances = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
	vec4 weights = vec4(lessThan(distances, zolva_ShadowSplitSqRadii));
	weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
	return (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
	       (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
}
void main() {
	vec4 coord = ShadowCoord();
	float lit = texture(_ShadowMapTexture, coord.xyz);
	_glesFragData = vec4(mix(_LightShadowData.x, 1.0, lit));
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
}
SubShader {
	Tags { "ShadowmapFilter" = "PCF_5x5" }
	Pass {
		Cull Off
		ZTest Always
		ZWrite Off
		Program "vp" {
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
in highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
	xlv_TEXCOORD1 = _glesNormal;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 zolva_ShadowSplitSpheres0;
uniform highp vec4 zolva_ShadowSplitSpheres1;
uniform highp vec4 zolva_ShadowSplitSpheres2;
uniform highp vec4 zolva_ShadowSplitSpheres3;
uniform highp vec4 zolva_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
layout(location = 0) out mediump vec4 _glesFragData;
vec4 ShadowCoord() {
	float depth = texture(_CameraDepthTexture, xlv_TEXCOORD0).x;
	float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
	vec3 view = xlv_TEXCOORD1 * linear01;
	vec4 world = _CameraToWorld * vec4(view.xy, -view.z, 1.0);
	vec3 d0 = world.xyz - zolva_ShadowSplitSpheres0.xyz;
	vec3 d1 = world.xyz - zolva_ShadowSplitSpheres1.xyz;
	vec3 d2 = world.xyz - zolva_ShadowSplitSpheres2.xyz;
	vec3 d3 = world.xyz - zolva_ShadowSplitSpheres3.xyz;
	vec4 distances = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
	vec4 weights = vec4(lessThan(distances, zolva_ShadowSplitSqRadii));
	weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
	return (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
	       (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
}
void main() {
	vec4 coord = ShadowCoord();
	vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0));
	float lit = 0.0;
	for (int y = -2; y <= 2; ++y)
		for (int x = -2; x <= 2; ++x)
			lit += texture(_ShadowMapTexture, vec3(coord.xy + vec2(float(x), float(y)) * texel, coord.z));
	_glesFragData = vec4(mix(_LightShadowData.x, 1.0, lit / 25.0));
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
}
Fallback Off
}
