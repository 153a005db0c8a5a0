// Objects that answer to a pitch (stalactites, boulders): the lit, normal-mapped model stained
// with its pitch's colour ("colorMask"), which also rims its outline.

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
// How much of the surface takes the pitch's colour, and how bright the rim glows.
const float STAIN = 0.55;
const float RIM_GLOW = 0.7;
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
    vec3 albedo = texture(texture0, textureCoordinate).rgb;
    vec3 stained = mix(albedo, albedo * colorMask.rgb * 1.6, STAIN);
    vec3 lit = ModelSurface(stained, textureCoordinate, worldPosition, t, b, n, 2);
    float rim = pow(Rim(n), 3.0);
    color = vec4(lit + colorMask.rgb * rim * RIM_GLOW, 1.0);
}
end

technique Stained
pass Lit
state ZEnable true
state ZWriteEnable true
state AlphaBlendEnable false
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
