// Lighting shared by the level and model effects. An effect that includes this file declares
// the point-light parameters lightPos0..3 (float4), lightIntensity0..3 (float: 1 for a light,
// 0 for an empty slot) and lightColor0..3 (float4), and viewVector (float4, the camera's view
// direction, normalised).

// Where a point light's reach ends, in level units, and how bright it is at its centre.
const float LIGHT_RANGE = 520.0;
const float LIGHT_STRENGTH = 1.6;

struct PointLight {
    vec3 position;
    vec3 color;
};

PointLight LightSlot(int slot) {
    if (slot == 0) return PointLight(lightPos0.xyz, lightColor0.rgb * lightIntensity0);
    if (slot == 1) return PointLight(lightPos1.xyz, lightColor1.rgb * lightIntensity1);
    if (slot == 2) return PointLight(lightPos2.xyz, lightColor2.rgb * lightIntensity2);
    return PointLight(lightPos3.xyz, lightColor3.rgb * lightIntensity3);
}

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

// Diffuse light of the four point lights at a surface point with the normal.
vec3 PointLightsDiffuse(vec3 position, vec3 normal) {
    vec3 sum = vec3(0.0);
    for (int slot = 0; slot < 4; ++slot) {
        PointLight light = LightSlot(slot);
        vec3 offset = light.position - position;
        float distance = length(offset);
        vec3 direction = distance > 0.0 ? offset / distance : normal;
        sum += light.color * max(dot(normal, direction), 0.0) * Attenuation(distance);
    }
    return sum;
}

// Blinn-Phong highlights of the four point lights, for a surface of the shininess.
vec3 PointLightsSpecular(vec3 position, vec3 normal, float shininess) {
    vec3 viewer = TowardsViewer();
    vec3 sum = vec3(0.0);
    for (int slot = 0; slot < 4; ++slot) {
        PointLight light = LightSlot(slot);
        vec3 offset = light.position - position;
        float distance = length(offset);
        vec3 direction = distance > 0.0 ? offset / distance : normal;
        vec3 halfway = normalize(direction + viewer);
        float facing = step(0.0, dot(normal, direction));
        sum += light.color * pow(max(dot(normal, halfway), 0.0), shininess) * facing * Attenuation(distance);
    }
    return sum;
}

// A normal from a normal map texel (0.5 + 0.5 n) in the surface frame. A texel that cannot be
// a normal map's (no texture bound reads black) leaves the surface's own normal.
vec3 SurfaceNormal(vec4 texel, vec3 tangent, vec3 binormal, vec3 normal) {
    if (texel.z < 0.25) {
        return normal;
    }
    vec3 n = texel.xyz * 2.0 - 1.0;
    vec3 world = n.x * tangent + n.y * binormal + n.z * normal;
    return dot(world, world) > 0.0 ? normalize(world) : normal;
}

// Texture coordinates moved along the view by the height in the normal map's alpha, so raised
// parts stand out of the surface as the viewer moves.
vec2 ParallaxCoordinate(sampler2D normalMap, vec2 coordinate, vec3 tangent, vec3 binormal, vec3 normal,
                        float depth) {
    vec3 viewer = TowardsViewer();
    vec3 inSurface = vec3(dot(viewer, tangent), dot(viewer, binormal), max(dot(viewer, normal), 0.25));
    float height = texture(normalMap, coordinate).a;
    return coordinate + (height - 0.5) * depth * inSurface.xy / inSurface.z;
}
