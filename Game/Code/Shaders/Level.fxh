// Shading of the level's surfaces: the colour texture (texture0) lit by its lightmap page
// (texture2), with the relief of its normal map (texture1) and the dynamic point lights. Needs
// Lighting.fxh in front of it.

// Lightmaps are stored at half their brightness, so lit surfaces can glow past white.
const float LIGHTMAP_SCALE = 2.0;
// How strongly the normal map's relief shades the lightmap's light.
const float RELIEF = 0.8;
// Wet-stone highlights of the lightmap's light.
const float SURFACE_SHININESS = 28.0;
const float SURFACE_GLOSS = 0.22;

vec3 Lightmap(vec2 lightmapCoordinate) {
    return texture(texture2, lightmapCoordinate).rgb * LIGHTMAP_SCALE;
}

// The lightmap holds no direction: its light is taken to fall across the surface from above
// and over the viewer's shoulder, which is what makes the relief read.
vec3 LightmapDirection(vec3 normal) {
    vec3 across = TowardsViewer() + vec3(0.0, 0.9, 0.0);
    return normalize(normal * 0.8 + across);
}

// The level surface at a fragment. detail: 0 lightmap only, 1 with relief and point lights and
// highlights.
vec3 LevelSurface(vec2 coordinate, vec2 lightmapCoordinate, vec3 position, vec3 tangent, vec3 binormal,
                  vec3 normal, int detail) {
    vec3 albedo = texture(texture0, coordinate).rgb;
    vec3 light = Lightmap(lightmapCoordinate);
    if (detail == 0) {
        return albedo * light;
    }
    vec3 bumped = SurfaceNormal(texture(texture1, coordinate), tangent, binormal, normal);
    vec3 direction = LightmapDirection(normal);
    float facing = max(dot(normal, direction), 0.2);
    float relief = mix(1.0, clamp(dot(bumped, direction) / facing, 0.0, 1.8), RELIEF);
    vec3 halfway = normalize(direction + TowardsViewer());
    vec3 gloss = light * pow(max(dot(bumped, halfway), 0.0), SURFACE_SHININESS) * SURFACE_GLOSS;
    vec3 diffuse = light * relief + PointLightsDiffuse(position, bumped);
    vec3 specular = gloss + PointLightsSpecular(position, bumped, SURFACE_SHININESS) * 0.5;
    return albedo * diffuse + specular;
}
