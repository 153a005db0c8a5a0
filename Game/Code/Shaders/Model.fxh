// Shading of models: the colour texture (texture0) lit by the four nearest point lights, with
// the relief of the normal map (texture1) and highlights at the higher qualities. Needs
// Lighting.fxh in front of it.

// Light that reaches every model: a little from everywhere and some from the viewer's side,
// so a model far from any point light still reads.
const float MODEL_AMBIENT = 0.3;
const float VIEWER_FILL = 0.35;
const float MODEL_SHININESS = 24.0;
const float MODEL_GLOSS = 0.6;

// The lit model at a fragment. detail: 0 the vertex normal, 1 the normal map's, 2 also
// highlights.
vec3 ModelSurface(vec3 albedo, vec2 coordinate, vec3 position, vec3 tangent, vec3 binormal, vec3 normal,
                  int detail) {
    vec3 n = detail == 0 ? normal : SurfaceNormal(texture(texture1, coordinate), tangent, binormal, normal);
    float fill = MODEL_AMBIENT + VIEWER_FILL * max(dot(n, TowardsViewer()), 0.0);
    vec3 lamps;
    vec3 shine;
    PointLights(position, n, detail >= 2 ? MODEL_SHININESS : 0.0, lamps, shine);
    vec3 lit = albedo * (vec3(fill) + lamps);
    if (detail >= 2) {
        float fillShine = pow(max(dot(n, TowardsViewer()), 0.0), MODEL_SHININESS * 2.0) * 0.15;
        lit += (shine + vec3(fillShine)) * MODEL_GLOSS;
    }
    return lit;
}

// How much a point of the model faces away from the viewer: 0 facing it, 1 at its outline.
float Rim(vec3 normal) {
    return 1.0 - abs(dot(normal, TowardsViewer()));
}
