// Bloom, pass 2: onto the frame. tex0 = the bloom of pass 1 (enlarged by the
// linear filter), tex1 = a copy of the frame.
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
uniform sampler2D tex1;
in vec2 uv;
void main() {
    vec3 scene = texture(tex1, uv).rgb;
    vec3 glow = texture(tex0, uv).rgb;
    out_color = vec4(scene + glow * 0.8, 1.0);
}
