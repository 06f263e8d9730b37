// Sharpen, pass 2: onto the frame, frame + (frame - soft) x amount (unsharp
// mask). tex0 = E, the frame; tex1 = D, the soft copy of pass 1.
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
    vec3 frame = texture(tex0, uv).rgb;
    vec3 soft = texture(tex1, uv).rgb;
    out_color = vec4(clamp(frame + (frame - soft) * 0.6, 0.0, 1.0), 1.0);
}
