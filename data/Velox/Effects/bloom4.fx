// Sharpen, pass 1, for a screen 1024 pixels wide (fixed texel size): a soft copy of the frame (3 x 3 box). tex0 = D,
// the copy of the finished frame.
@pass
blend off
cull none
depth_test off
depth_write off
@vertex
out vec2 uv;
void main() {
    gl_Position = VeloxTargetClip(a_position);
    uv = VeloxTargetUV(a_uv1);
}
@fragment
uniform sampler2D tex0;
in vec2 uv;
void main() {
    vec2 texel = vec2(1.0 / 1024.0, 1.0 / 768.0);
    vec3 sum = vec3(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += texture(tex0, uv + vec2(float(x), float(y)) * texel).rgb;
    out_color = vec4(sum / 9.0, 1.0);
}
