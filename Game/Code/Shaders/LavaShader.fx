// The level's lava: two layers of the lava texture flowing across each other, stirred by its
// normal map and glowing in a slow pulse, all moving with "systemTime" (seconds). The lava
// lights itself; its lightmap page only darkens it a little where the level is dark.

parameter float4x4 ModelViewProj
parameter float4x4 ModelWorld
parameter float4 viewVector
parameter float lightIntensityMap0 1.0
parameter float systemTime
parameter texture texture0
parameter texture texture1
parameter texture texture2

common
// Speeds of the two layers in texture coordinates per second, and how far the stirring bends
// the upper one.
const vec2 SLOW_FLOW = vec2(0.021, 0.013);
const vec2 FAST_FLOW = vec2(-0.034, 0.027);
const float STIRRING = 0.06;
const float PULSE_RATE = 1.7;
const float LIGHTMAP_SHARE = 0.25;
end

vertex LavaVertex
out vec2 textureCoordinate;
out vec2 lightmapCoordinate;
out float phase;
void main() {
    vec4 world = vec4(inPosition.xyz, 1.0) * ModelWorld;
    gl_Position = world * ModelViewProj;
    textureCoordinate = inTexCoord0.xy;
    lightmapCoordinate = inTexCoord1.xy;
    // The level vertex carries a fraction of its position in w: a phase that differs from
    // corner to corner, so the pulse ripples instead of beating all at once.
    phase = inPosition.w * 6.2831853;
}
end

fragment LavaFragment
in vec2 textureCoordinate;
in vec2 lightmapCoordinate;
in float phase;
out vec4 color;
void main() {
    float t = systemTime;
    vec2 under = textureCoordinate * 0.6 + SLOW_FLOW * t;
    vec2 over = textureCoordinate + FAST_FLOW * t;
    vec3 stir = texture(texture1, under).xyz * 2.0 - 1.0;
    vec3 deep = texture(texture0, under + stir.xy * STIRRING * 0.5).rgb;
    vec3 top = texture(texture0, over + stir.xy * STIRRING).rgb;
    vec3 lava = mix(deep, top, 0.55);
    float heat = clamp(dot(lava, vec3(0.6, 0.35, 0.05)) * 1.4, 0.0, 1.0);
    float pulse = 0.5 + 0.5 * sin(t * PULSE_RATE + phase + heat * 3.0);
    vec3 glow = vec3(1.0, 0.45, 0.08) * heat * heat * (0.35 + 0.45 * pulse);
    vec3 light = mix(vec3(1.0), texture(texture2, lightmapCoordinate).rgb * 2.0, LIGHTMAP_SHARE);
    color = vec4((lava * (0.9 + 0.3 * pulse) + glow) * light * lightIntensityMap0, 1.0);
}
end

technique Lava
pass Flow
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
programs LavaVertex LavaFragment
