// The halo of a planet's atmosphere: a shell around the planet of which only
// the far side is drawn (front faces culled), added to the picture. Its light
// is strongest where the line of sight grazes the planet and fades to nothing
// at the shell, and the sun's side glows more than the night side. The shell's
// radius is 1.12 times the planet's (whose model radius is 1, so the world
// matrix's scale is the planet's radius); the colour comes from the vertices'
// specular colour. tex0 is not sampled.
@pass
blend add
cull cw
depth_write off
@vertex
out vec3 position;
out vec3 air;
void main() {
    vec4 world = VeloxWorldPosition();
    gl_Position = VeloxClip(world);
    position = world.xyz;
    air = a_specular.rgb;
}
@fragment
in vec3 position;
in vec3 air;
void main() {
    vec3 centre = v_world[3].xyz;
    float radius = length(v_world[0].xyz);
    vec3 eye = v_eye.xyz;
    vec3 ray = normalize(position - eye);
    float along = dot(centre - eye, ray);
    vec3 closest = eye + ray * along;
    float height = (length(closest - centre) - radius) / (0.12 * radius);
    float glow = pow(clamp(1.0 - height, 0.0, 1.0), 2.2);
    vec3 to_light = v_light_params[0].z > 0.5 ? -normalize(v_light_direction[0].xyz)
                                              : normalize(vec3(-0.4, 0.5, -0.75));
    float side = dot(normalize(closest - centre), to_light);
    out_color = vec4(air * glow * (0.15 + 0.85 * smoothstep(-0.4, 0.6, side)), 1.0);
}
