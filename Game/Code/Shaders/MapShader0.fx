// The level at the lowest quality: each surface's colour texture times its lightmap.

parameter float4x4 ModelViewProj
parameter float4x4 ModelWorld
parameter float4 viewVector
parameter float lightIntensityMap0 1.0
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
include Level.fxh

vertex LevelVertex
out vec2 textureCoordinate;
out vec2 lightmapCoordinate;
void main() {
    gl_Position = vec4(inPosition.xyz, 1.0) * ModelWorld * ModelViewProj;
    textureCoordinate = inTexCoord0.xy;
    lightmapCoordinate = inTexCoord1.xy;
}
end

fragment LevelFragment
in vec2 textureCoordinate;
in vec2 lightmapCoordinate;
out vec4 color;
void main() {
    vec3 albedo = texture(texture0, textureCoordinate).rgb;
    color = vec4(albedo * Lightmap(lightmapCoordinate) * lightIntensityMap0, 1.0);
}
end

technique Level
pass Surfaces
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
sampler 2 AddressU Clamp
sampler 2 AddressV Clamp
sampler 2 MagFilter Linear
sampler 2 MinFilter Linear
sampler 2 MipFilter None
programs LevelVertex LevelFragment
