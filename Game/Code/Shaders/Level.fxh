// Shading of the level's surfaces: the colour texture (texture0) lit by its lightmap page
// (texture2), with the relief of its normal map (texture1) and the dynamic point lights. Needs
// Lighting.fxh in front of it.

// Lightmaps are stored at half their brightness, so lit surfaces can glow past white.
const float LIGHTMAP_SCALE = 2.0;
// How strongly the normal map's relief shades the lightmap's light.
const float RELIEF = 0.7;
// Wet-stone highlights of the lightmap's light.
const float SURFACE_SHININESS = 28.0;
const float SURFACE_GLOSS = 0.22;

vec3 Lightmap(vec2 lightmapCoordinate) {
    return texture(texture2, lightmapCoordinate).rgb * LIGHTMAP_SCALE;
}

// The lightmap holds no direction: its light is taken to fall across every surface at the same
// slant, from one fixed side of the level, which is what makes the relief read and keeps it
// still as the viewer moves.
const vec3 KEY_DIRECTION = vec3(0.55, 0.7, -0.45);
const float KEY_SLANT = 0.6;

vec3 LightmapDirection(vec3 normal, vec3 tangent) {
    vec3 key = normalize(KEY_DIRECTION);
    vec3 across = key - normal * dot(key, normal);
    across = dot(across, across) > 1e-4 ? normalize(across) : tangent;
    return normal * KEY_SLANT + across * sqrt(1.0 - KEY_SLANT * KEY_SLANT);
}

// What is the same across a face: its frame, and the lightmap's light direction on it with the
// halfway vector towards the viewer and how squarely the light meets the face.
struct SurfaceFrame {
    vec3 tangent;
    vec3 binormal;
    vec3 normal;
    vec3 keyDirection;
    vec3 keyHalfway;
    float keyFacing;
};

// The lit level surface at a fragment: the relief of the normal map under the lightmap's light,
// its highlights, and the point lights.
vec3 LevelSurface(vec2 coordinate, vec2 lightmapCoordinate, vec3 position, SurfaceFrame frame) {
    vec3 albedo = texture(texture0, coordinate).rgb;
    vec3 light = Lightmap(lightmapCoordinate);
    vec3 bumped = SurfaceNormal(texture(texture1, coordinate), frame.tangent, frame.binormal, frame.normal);
    float relief = mix(1.0, clamp(dot(bumped, frame.keyDirection) / frame.keyFacing, 0.0, 1.8), RELIEF);
    vec3 gloss = light * pow(max(dot(bumped, frame.keyHalfway), 0.0), SURFACE_SHININESS) * SURFACE_GLOSS;
    vec3 lamps;
    vec3 shine;
    PointLights(position, bumped, SURFACE_SHININESS, lamps, shine);
    return albedo * (light * relief + lamps) + gloss + shine * 0.5;
}
