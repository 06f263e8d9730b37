// Planets and moons of the backdrop: the surface lit per pixel by the scene's
// sun (light 0) with a soft terminator, the sea's glint (texture alpha = how
// much the surface shines) and the atmosphere's rim, whose colour the mesh
// carries in the vertices' specular colour (black: no atmosphere).
// tex0 = the surface.
@pass
@vertex
out vec2 uv;
out vec3 normal;
out vec3 position;
out vec4 tint;
out vec3 air;
void main() {
    vec4 world = VeloxWorldPosition();
    gl_Position = VeloxClip(world);
    uv = VeloxUV(a_uv1);
    normal = VeloxWorldNormal();
    position = world.xyz;
    tint = VeloxDiffuse(a_diffuse);
    air = a_specular.rgb;
}
@fragment
uniform sampler2D tex0;
in vec2 uv;
in vec3 normal;
in vec3 position;
in vec4 tint;
in vec3 air;
void main() {
    vec4 surface = texture(tex0, uv);
    vec3 n = normalize(normal);
    vec3 to_light = v_light_params[0].z > 0.5 ? -normalize(v_light_direction[0].xyz)
                                              : normalize(vec3(-0.4, 0.5, -0.75));
    vec3 sun = v_light_params[0].z > 0.5 ? v_light_diffuse[0].rgb : vec3(1.0);
    vec3 ambient = v_light_params[0].z > 0.5 ? v_light_ambient[0].rgb : vec3(0.08);
    vec3 to_eye = normalize(v_eye.xyz - position);
    float lambert = dot(n, to_light);
    float day = smoothstep(-0.08, 0.35, lambert);
    vec3 lit = surface.rgb * tint.rgb * (ambient * 0.4 + sun * day);
    float glint = pow(max(dot(n, normalize(to_light + to_eye)), 0.0), 60.0);
    lit += sun * glint * 0.5 * max(surface.a - 0.2, 0.0) * step(0.0, lambert);
    float rim = pow(1.0 - max(dot(n, to_eye), 0.0), 3.0);
    lit += air * rim * smoothstep(-0.3, 0.4, lambert) * 1.3;
    out_color = vec4(lit, 1.0);
}
