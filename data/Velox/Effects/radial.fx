// Radial blur: the ten blended passes of the radial grid in one. Pass i
// (0..9) samples the frame's copy at uv + (i + 1) x s x the vertex's vector
// from the screen centre (s = v_params.x, in pixels) and blends it over the
// result so far with alpha a(i) = trunc(i x 0.1 x 255) / 255:
// result = sample x (1 - a) + result x a. Pass 0 has alpha 0 and replaces.
// Unrolled, the result is the sum of sample i x w(i) with
// w(i) = (1 - a(i)) x a(i + 1) x ... x a(9), the weights below (they add up
// to 1). Samples 0 and 1 weigh 0.00035 and 0.0032 (under one step of an 8-bit
// channel together), so their share goes to sample 2 and they are not
// fetched: each bilinear fetch costs about as much as the rest of the pass
// when the shader runs on the CPU. tex0 = the copy of the frame.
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
const float kWeight[8] = float[8](0.017865, 0.042078, 0.089915, 0.151038, 0.200597, 0.216938,
                                  0.179608, 0.101961);
void main() {
    // Steps in texture space; render targets are stored bottom row first.
    vec2 step = offset * v_params.x * v_target.zw * vec2(1.0, -1.0);
    vec2 base = VeloxTargetUV(uv);
    vec3 result = vec3(0.0);
    for (int i = 0; i < 8; ++i)
        result += kWeight[i] * texture(tex0, base + float(i + 3) * step).rgb;
    out_color = vec4(result, 1.0);
}
