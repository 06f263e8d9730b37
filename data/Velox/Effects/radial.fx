// Radial blur: the ten blended passes of the radial grid in one. Pass i
// (0..9) samples the frame's copy at uv + (i + 1) x s x the vertex's vector
// from the screen centre (s = v_params.x, in pixels) and blends it over the
// result so far with alpha a(i) = trunc(i x 0.1 x 255) / 255:
// result = sample x (1 - a) + result x a. Pass 0 has alpha 0 and replaces.
// tex0 = the copy of the frame.
@pass
blend off
cull none
depth_test off
depth_write off
@vertex
out vec2 uv;
out vec2 offset;
void main() {
    gl_Position = VeloxTargetClip(a_position);
    uv = a_uv1;
    offset = a_uv2;
}
@fragment
uniform sampler2D tex0;
in vec2 uv;
in vec2 offset;
void main() {
    vec2 step = offset * v_params.x * v_target.zw;
    vec3 result = vec3(0.0);
    for (int i = 0; i < 10; ++i) {
        float a = floor(float(i) * 0.1 * 255.0) / 255.0;
        vec3 texel = texture(tex0, VeloxTargetUV(uv + float(i + 1) * step)).rgb;
        result = texel * (1.0 - a) + result * a;
    }
    out_color = vec4(result, 1.0);
}
