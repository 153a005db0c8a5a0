// The post-process effect: draws a frame held in a texture over a screen quad (positions in
// clip space, ModelViewProj the identity), tinted towards red by the hurt flash, 0 for none.

parameter float4x4 ModelViewProj
parameter float hurtColor 0.0
parameter texture texture0

vertex PostProcessVertex
out vec2 frameCoordinate;
void main() {
    gl_Position = inPosition * ModelViewProj;
    frameCoordinate = inTexCoord0.xy;
}
end

fragment PostProcessFragment
in vec2 frameCoordinate;
out vec4 color;
void main() {
    vec4 frame = texture(texture0, frameCoordinate);
    vec3 hurt = vec3(1.0, 0.1, 0.05);
    float amount = clamp(hurtColor, 0.0, 1.0);
    color = vec4(mix(frame.rgb, frame.rgb * 0.4 + hurt * 0.6, amount), 1.0);
}
end

technique PostProcess
pass Frame
state ZEnable false
state ZWriteEnable false
state AlphaBlendEnable false
state CullMode None
sampler 0 AddressU Clamp
sampler 0 AddressV Clamp
sampler 0 MagFilter Linear
sampler 0 MinFilter Linear
sampler 0 MipFilter None
programs PostProcessVertex PostProcessFragment
