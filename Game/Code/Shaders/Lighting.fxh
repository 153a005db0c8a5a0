// Lighting shared by the level and model effects. An effect that includes this file declares
// the point-light parameters lightPos0..3 (float4), lightIntensity0..3 (float: 1 for a light,
// 0 for an empty slot) and lightColor0..3 (float4), and viewVector (float4, the camera's view
// direction, normalised).

// The unit vector along v, and the zero vector for a zero v (a degenerate normal or frame), as
// the engine's own normalising does: never a NaN that would blacken or whiten a pixel.
vec3 SafeNormalize(vec3 v) {
    float length2 = dot(v, v);
    return length2 > 0.0 ? v * inversesqrt(length2) : vec3(0.0);
}

// Where a point light's reach ends, in level units, and how bright it is at its centre.
const float LIGHT_RANGE = 520.0;
const float LIGHT_STRENGTH = 1.6;

// Smoothly to zero at the light's range.
float Attenuation(float distance) {
    float reach = clamp(1.0 - distance / LIGHT_RANGE, 0.0, 1.0);
    return reach * reach * LIGHT_STRENGTH;
}

// The direction from the surface towards the viewer.
vec3 TowardsViewer() {
    vec3 view = viewVector.xyz;
    return dot(view, view) > 0.0 ? -normalize(view) : vec3(0.0, 0.0, -1.0);
}

// One point light's diffuse and highlight at a surface point, added to the sums; a shininess of
// 0 leaves out the highlight.
void AddPointLight(vec3 lightPosition, vec3 color, vec3 position, vec3 normal, vec3 viewer, float shininess,
                   inout vec3 diffuse, inout vec3 specular) {
    vec3 offset = lightPosition - position;
    float distance = length(offset);
    vec3 direction = distance > 0.0 ? offset / distance : normal;
    float lambert = dot(normal, direction);
    if (distance >= LIGHT_RANGE || lambert <= 0.0) {
        return;
    }
    float reach = Attenuation(distance);
    diffuse += color * lambert * reach;
    if (shininess > 0.0) {
        specular += color * pow(max(dot(normal, SafeNormalize(direction + viewer)), 0.0), shininess) * reach;
    }
}

// The four point lights at a surface point with the normal: their diffuse light and their
// Blinn-Phong highlights for the shininess. An empty slot costs nothing.
void PointLights(vec3 position, vec3 normal, float shininess, out vec3 diffuse, out vec3 specular) {
    diffuse = vec3(0.0);
    specular = vec3(0.0);
    vec3 viewer = TowardsViewer();
    if (lightIntensity0 > 0.0) {
        AddPointLight(lightPos0.xyz, lightColor0.rgb * lightIntensity0, position, normal, viewer, shininess, diffuse,
                      specular);
    }
    if (lightIntensity1 > 0.0) {
        AddPointLight(lightPos1.xyz, lightColor1.rgb * lightIntensity1, position, normal, viewer, shininess, diffuse,
                      specular);
    }
    if (lightIntensity2 > 0.0) {
        AddPointLight(lightPos2.xyz, lightColor2.rgb * lightIntensity2, position, normal, viewer, shininess, diffuse,
                      specular);
    }
    if (lightIntensity3 > 0.0) {
        AddPointLight(lightPos3.xyz, lightColor3.rgb * lightIntensity3, position, normal, viewer, shininess, diffuse,
                      specular);
    }
}

// A normal from a normal map texel (0.5 + 0.5 n) in the surface frame. A texel that cannot be
// a normal map's (no texture bound reads black) leaves the surface's own normal.
vec3 SurfaceNormal(vec4 texel, vec3 tangent, vec3 binormal, vec3 normal) {
    if (texel.z < 0.25) {
        return normal;
    }
    vec3 n = texel.xyz * 2.0 - 1.0;
    vec3 world = n.x * tangent + n.y * binormal + n.z * normal;
    return dot(world, world) > 0.0 ? SafeNormalize(world) : normal;
}

// Texture coordinates moved along the view by the height in the normal map's alpha, so raised
// parts stand out of the surface as the viewer moves. The surface's top (alpha 1) stays where it
// is and deeper parts slide: a normal map without heights, opaque everywhere, moves nothing.
vec2 ParallaxCoordinate(sampler2D normalMap, vec2 coordinate, vec3 tangent, vec3 binormal, vec3 normal,
                        float depth) {
    vec3 viewer = TowardsViewer();
    vec3 inSurface = vec3(dot(viewer, tangent), dot(viewer, binormal), max(dot(viewer, normal), 0.25));
    float height = texture(normalMap, coordinate).a;
    return coordinate + (height - 1.0) * depth * inSurface.xy / inSurface.z;
}
