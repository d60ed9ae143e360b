// Test shader: a white surface lit by the main directional light (half its colour, over an ambient
// 0.2) and by each further light (0.3 of its colour), each light's share dropped where that
// light's shadow map has a caster in front. A further light with a shadow map lights only what its
// map covers (a spot light's square round its cone). No shadow-caster pass: it does not shadow
// itself.
Shader "Test/ShadowReceiver" {
SubShader {
	Tags { "RenderType" = "Opaque" }
	Pass {
		Tags { "LightMode" = "ForwardBase" }
		Program "vp" {
			SubProgram "gles " { Keywords { "SHADOWS_OFF" } 
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
varying highp vec4 xlv_SHADOW;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _LightColor0;
varying highp vec4 xlv_SHADOW;
void main() {
	gl_FragData[0] = vec4(vec3(0.2) + 0.5 * _LightColor0.rgb * 1.0, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " { Keywords { "SHADOWS_OFF" } 
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec4 xlv_SHADOW;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp vec4 _LightColor0;
in highp vec4 xlv_SHADOW;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(vec3(0.2) + 0.5 * _LightColor0.rgb * 1.0, 1.0);
}
#endif
"
			}
			SubProgram "gles " { Keywords { "SHADOWS_DEPTH" } 
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
varying highp vec4 xlv_SHADOW;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _ShadowMapTexture;
uniform lowp vec4 _LightColor0;
varying highp vec4 xlv_SHADOW;
void main() {
	highp vec3 s = xlv_SHADOW.xyz / xlv_SHADOW.w;
	bool inside = all(greaterThan(s, vec3(0.0))) && all(lessThan(s, vec3(1.0)));
	lowp float lit = (!inside || texture2D(_ShadowMapTexture, s.xy).r + 0.005 >= s.z) ? 1.0 : 0.0;
	gl_FragData[0] = vec4(vec3(0.2) + 0.5 * _LightColor0.rgb * lit, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" } 
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec4 xlv_SHADOW;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform highp sampler2D _ShadowMapTexture;
uniform lowp vec4 _LightColor0;
in highp vec4 xlv_SHADOW;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	highp vec3 s = xlv_SHADOW.xyz / xlv_SHADOW.w;
	bool inside = all(greaterThan(s, vec3(0.0))) && all(lessThan(s, vec3(1.0)));
	lowp float lit = (!inside || texture(_ShadowMapTexture, s.xy).r + 0.005 >= s.z) ? 1.0 : 0.0;
	_glesFragData = vec4(vec3(0.2) + 0.5 * _LightColor0.rgb * lit, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } 
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec4 xlv_SHADOW;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform lowp vec4 _LightColor0;
in highp vec4 xlv_SHADOW;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	highp vec3 s = xlv_SHADOW.xyz / xlv_SHADOW.w;
	bool inside = all(greaterThan(s, vec3(0.0))) && all(lessThan(s, vec3(1.0)));
	lowp float lit = inside ? texture(_ShadowMapTexture, vec3(s.xy, s.z - 0.005)) : 1.0;
	_glesFragData = vec4(vec3(0.2) + 0.5 * _LightColor0.rgb * lit, 1.0);
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "gles " { Keywords { "SHADOWS_OFF" } "!!GLES" }
			SubProgram "gles3 " { Keywords { "SHADOWS_OFF" } "!!GLES3" }
			SubProgram "gles " { Keywords { "SHADOWS_DEPTH" } "!!GLES" }
			SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" } "!!GLES3" }
			SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3" }
		}
	}
	Pass {
		Tags { "LightMode" = "ForwardAdd" }
		ZWrite Off
		Blend One One
		Program "vp" {
			SubProgram "gles " { Keywords { "SHADOWS_OFF" } 
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
varying highp vec4 xlv_SHADOW;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _LightColor0;
varying highp vec4 xlv_SHADOW;
void main() {
	gl_FragData[0] = vec4(vec3(0.0) + 0.3 * _LightColor0.rgb * 1.0, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " { Keywords { "SHADOWS_OFF" } 
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec4 xlv_SHADOW;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp vec4 _LightColor0;
in highp vec4 xlv_SHADOW;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(vec3(0.0) + 0.3 * _LightColor0.rgb * 1.0, 1.0);
}
#endif
"
			}
			SubProgram "gles " { Keywords { "SHADOWS_DEPTH" } 
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
varying highp vec4 xlv_SHADOW;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _ShadowMapTexture;
uniform lowp vec4 _LightColor0;
varying highp vec4 xlv_SHADOW;
void main() {
	highp vec3 s = xlv_SHADOW.xyz / xlv_SHADOW.w;
	bool inside = all(greaterThan(s, vec3(0.0))) && all(lessThan(s, vec3(1.0)));
	lowp float lit = (inside && texture2D(_ShadowMapTexture, s.xy).r + 0.005 >= s.z) ? 1.0 : 0.0;
	gl_FragData[0] = vec4(vec3(0.0) + 0.3 * _LightColor0.rgb * lit, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" } 
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec4 xlv_SHADOW;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform highp sampler2D _ShadowMapTexture;
uniform lowp vec4 _LightColor0;
in highp vec4 xlv_SHADOW;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	highp vec3 s = xlv_SHADOW.xyz / xlv_SHADOW.w;
	bool inside = all(greaterThan(s, vec3(0.0))) && all(lessThan(s, vec3(1.0)));
	lowp float lit = (inside && texture(_ShadowMapTexture, s.xy).r + 0.005 >= s.z) ? 1.0 : 0.0;
	_glesFragData = vec4(vec3(0.0) + 0.3 * _LightColor0.rgb * lit, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } 
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec4 xlv_SHADOW;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform lowp vec4 _LightColor0;
in highp vec4 xlv_SHADOW;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	highp vec3 s = xlv_SHADOW.xyz / xlv_SHADOW.w;
	bool inside = all(greaterThan(s, vec3(0.0))) && all(lessThan(s, vec3(1.0)));
	lowp float lit = inside ? texture(_ShadowMapTexture, vec3(s.xy, s.z - 0.005)) : 0.0;
	_glesFragData = vec4(vec3(0.0) + 0.3 * _LightColor0.rgb * lit, 1.0);
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "gles " { Keywords { "SHADOWS_OFF" } "!!GLES" }
			SubProgram "gles3 " { Keywords { "SHADOWS_OFF" } "!!GLES3" }
			SubProgram "gles " { Keywords { "SHADOWS_DEPTH" } "!!GLES" }
			SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" } "!!GLES3" }
			SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3" }
		}
	}
}
Fallback Off
}
