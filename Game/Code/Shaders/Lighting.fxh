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

// Where several lights meet, their sum is brought into range: above a knee it is rolled off
// towards a ceiling, so four shots close to a wall still show its texture instead of washing it
// out. One light from a moderate distance (a white one from about 110 units or more) stays under
// the knee and keeps its look; the curve leaves the knee at the slope it meets it with, so no
// edge shows where sums cross it.
const float LIGHT_KNEE = 1.0;
const float LIGHT_CEILING = 1.6;

float RolledOff(float light) {
    if (light <= LIGHT_KNEE) {
        return light;
    }
    float over = light - LIGHT_KNEE;
    return LIGHT_KNEE + over / (1.0 + over / (LIGHT_CEILING - LIGHT_KNEE));
}

// One light's colour as it reaches a point, whichever way the surface there faces.
vec3 Reaching(vec3 lightPosition, vec3 color, vec3 position) {
    float distance = length(lightPosition - position);
    return distance < LIGHT_RANGE ? color * Attenuation(distance) : vec3(0.0);
}

// The four point lights at a surface point with the normal: their diffuse light and their
// Blinn-Phong highlights for the shininess. Both sums are scaled by one factor, the curve's on
// the brightest channel of all the light reaching the point: the lights keep their colours, and
// since the factor does not follow the normal map, the relief and the highlights keep their
// contrast (a curve on the sums themselves would flatten them). An empty slot costs nothing.
void PointLights(vec3 position, vec3 normal, float shininess, out vec3 diffuse, out vec3 specular) {
    diffuse = vec3(0.0);
    specular = vec3(0.0);
    vec3 reaching = vec3(0.0);
    vec3 viewer = TowardsViewer();
    if (lightIntensity0 > 0.0) {
        vec3 color = lightColor0.rgb * lightIntensity0;
        AddPointLight(lightPos0.xyz, color, position, normal, viewer, shininess, diffuse, specular);
        reaching += Reaching(lightPos0.xyz, color, position);
    }
    if (lightIntensity1 > 0.0) {
        vec3 color = lightColor1.rgb * lightIntensity1;
        AddPointLight(lightPos1.xyz, color, position, normal, viewer, shininess, diffuse, specular);
        reaching += Reaching(lightPos1.xyz, color, position);
    }
    if (lightIntensity2 > 0.0) {
        vec3 color = lightColor2.rgb * lightIntensity2;
        AddPointLight(lightPos2.xyz, color, position, normal, viewer, shininess, diffuse, specular);
        reaching += Reaching(lightPos2.xyz, color, position);
    }
    if (lightIntensity3 > 0.0) {
        vec3 color = lightColor3.rgb * lightIntensity3;
        AddPointLight(lightPos3.xyz, color, position, normal, viewer, shininess, diffuse, specular);
        reaching += Reaching(lightPos3.xyz, color, position);
    }
    float peak = max(reaching.r, max(reaching.g, reaching.b));
    if (peak > LIGHT_KNEE) {
        float scale = RolledOff(peak) / peak;
        diffuse *= scale;
        specular *= scale;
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
