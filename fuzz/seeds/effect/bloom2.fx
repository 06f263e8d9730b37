// Bloom, pass 1: into the 256 x 192 target. Keeps what is brighter than the
// threshold and blurs it with a 9-tap cross. tex0 = the shrunk frame (A).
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
vec3 Bright(vec2 at) {
    vec3 c = texture(tex0, at).rgb;
    return max(c - vec3(0.55), vec3(0.0)) * 2.2;
}
void main() {
    vec2 texel = v_target.zw;
    vec3 sum = Bright(uv) * 0.2;
    for (int i = 1; i <= 2; ++i) {
        float w = i == 1 ? 0.14 : 0.06;
        sum += (Bright(uv + vec2(texel.x * float(i), 0.0)) +
                Bright(uv - vec2(texel.x * float(i), 0.0)) +
                Bright(uv + vec2(0.0, texel.y * float(i))) +
                Bright(uv - vec2(0.0, texel.y * float(i)))) * w;
    }
    out_color = vec4(sum, 1.0);
}
