// The level with parallax mapping: as MapShader1.fx, with the texture coordinates moved by the
// height in the normal map's alpha so the relief stands out as the viewer moves.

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

common
// How deep the relief reaches, in texture coordinates.
const float PARALLAX_DEPTH = 0.02;
end

// A face is flat: its frame and the lightmap's light on it are the same at every one of its
// points, so they go to the fragments as they are, without interpolation.
vertex LevelVertex
out vec2 textureCoordinate;
out vec2 lightmapCoordinate;
out vec3 worldPosition;
flat out vec3 surfaceNormal;
flat out vec3 surfaceTangent;
flat out vec3 surfaceBinormal;
flat out vec3 keyDirection;
flat out vec3 keyHalfway;
flat out float keyFacing;
void main() {
    vec4 world = vec4(inPosition.xyz, 1.0) * ModelWorld;
    gl_Position = world * ModelViewProj;
    worldPosition = world.xyz;
    surfaceNormal = SafeNormalize((vec4(inNormal, 0.0) * ModelWorld).xyz);
    surfaceTangent = SafeNormalize((vec4(inTangent, 0.0) * ModelWorld).xyz);
    surfaceBinormal = SafeNormalize((vec4(inBinormal, 0.0) * ModelWorld).xyz);
    textureCoordinate = inTexCoord0.xy;
    lightmapCoordinate = inTexCoord1.xy;
    keyDirection = LightmapDirection(surfaceNormal, surfaceTangent);
    keyHalfway = SafeNormalize(keyDirection + TowardsViewer());
    keyFacing = max(dot(surfaceNormal, keyDirection), 0.2);
}
end

fragment LevelFragment
in vec2 textureCoordinate;
in vec2 lightmapCoordinate;
in vec3 worldPosition;
flat in vec3 surfaceNormal;
flat in vec3 surfaceTangent;
flat in vec3 surfaceBinormal;
flat in vec3 keyDirection;
flat in vec3 keyHalfway;
flat in float keyFacing;
out vec4 color;
void main() {
    vec2 coordinate =
        ParallaxCoordinate(texture1, textureCoordinate, surfaceTangent, surfaceBinormal, surfaceNormal, PARALLAX_DEPTH);
    SurfaceFrame frame = SurfaceFrame(surfaceTangent, surfaceBinormal, surfaceNormal, keyDirection, keyHalfway, keyFacing);
    vec3 lit = LevelSurface(coordinate, lightmapCoordinate, worldPosition, frame);
    color = vec4(lit * lightIntensityMap0, 1.0);
}
end

fragment DepthOnly
out vec4 color;
void main() {
    color = vec4(0.0);
}
end

// The depth of the visible faces first, so the costly shading below runs once per pixel, for the
// nearest face only.
technique Level
pass Depth
state ZEnable true
state ZWriteEnable true
state ZFunc LessEqual
state AlphaBlendEnable false
state ColorWriteEnable 0
programs LevelVertex DepthOnly
pass Surfaces
state ZEnable true
state ZWriteEnable false
state ZFunc LessEqual
state ColorWriteEnable 15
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
