// A grenade's explosion: a translucent shell round "center" that the drawing scale grows, clear
// where it faces the viewer and bright at its outline, its surface rippling in the pitch's
// colour ("colorMask") in waves that move as it grows past its model's "radius" and with "sinTime".

parameter float4x4 ModelViewProj
parameter float4x4 ModelWorld
parameter float4 viewVector
parameter float4 colorMask 1 1 1 1
parameter float systemTime
parameter float sinTime
parameter float radius 1.0
parameter float4 center
parameter float4 lightPos0
parameter float4 lightPos1
parameter float4 lightPos2
parameter float4 lightPos3
parameter float lightIntensity0
parameter float lightIntensity1
parameter float lightIntensity2
parameter float lightIntensity3
parameter float4 lightColor0
parameter float4 lightColor1
parameter float4 lightColor2
parameter float4 lightColor3
parameter texture texture0
parameter texture texture1
parameter texture texture2

include Lighting.fxh
include Model.fxh

common
const float RIPPLES_PER_RADIUS = 3.0;
const float EDGE_ALPHA = 0.85;
const float FACE_ALPHA = 0.12;
end

vertex ModelVertex
out vec2 textureCoordinate;
out vec3 worldPosition;
out vec3 surfaceNormal;
out vec3 surfaceTangent;
out vec3 surfaceBinormal;
void main() {
    vec4 world = vec4(inPosition.xyz, 1.0) * ModelWorld;
    gl_Position = world * ModelViewProj;
    worldPosition = world.xyz;
    surfaceNormal = (vec4(inNormal, 0.0) * ModelWorld).xyz;
    surfaceTangent = (vec4(inTangent, 0.0) * ModelWorld).xyz;
    surfaceBinormal = (vec4(inBinormal, 0.0) * ModelWorld).xyz;
    textureCoordinate = inTexCoord0.xy;
}
end

fragment ModelFragment
in vec2 textureCoordinate;
in vec3 worldPosition;
in vec3 surfaceNormal;
in vec3 surfaceTangent;
in vec3 surfaceBinormal;
out vec4 color;
void main() {
    vec3 n = SafeNormalize(surfaceNormal);
    vec3 t = SafeNormalize(surfaceTangent);
    vec3 b = SafeNormalize(surfaceBinormal);
    // The shell's own normal: from its centre through the point, whatever the mesh's normals.
    vec3 outward = worldPosition - center.xyz;
    vec3 shell = dot(outward, outward) > 0.0 ? normalize(outward) : n;
    float edge = pow(Rim(shell), 2.0);
    float along = dot(shell, vec3(0.577, 0.577, 0.577)) * RIPPLES_PER_RADIUS * 6.2831853;
    // The shell grows by its drawing scale: its size in units of the model's radius moves the
    // waves as it expands.
    float growth = length(outward) / max(radius, 1.0);
    float ripple = 0.5 + 0.5 * sin(along + growth * 4.0 + sinTime * 6.2831853);
    vec3 tint = mix(colorMask.rgb, vec3(1.0, 0.95, 0.8), edge * 0.5);
    float alpha = mix(FACE_ALPHA, EDGE_ALPHA, edge) * (0.7 + 0.3 * ripple);
    color = vec4(tint * (0.8 + 0.6 * ripple), alpha);
}
end

technique Shell
pass Lit
state ZEnable true
state ZWriteEnable false
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
state CullMode None
sampler 0 AddressU Wrap
sampler 0 AddressV Wrap
sampler 0 MagFilter Linear
sampler 0 MinFilter Linear
sampler 0 MipFilter Linear
sampler 1 AddressU Wrap
sampler 1 AddressV Wrap
sampler 1 MagFilter Linear
sampler 1 MinFilter Linear
sampler 1 MipFilter Linear
programs ModelVertex ModelFragment
