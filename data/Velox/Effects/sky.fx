// The sky model: the star and nebula panels around the camera, unlit. It
// writes no depth and keeps the depth test, so it works in any drawing order:
// everything of the scene lies nearer and covers it. tex0 = the panel.
@pass
depth_write off
@vertex
out vec2 uv;
out vec4 color;
void main() {
    gl_Position = VeloxClip(VeloxWorldPosition());
    uv = VeloxUV(a_uv1);
    color = VeloxDiffuse(a_diffuse);
}
@fragment
uniform sampler2D tex0;
in vec2 uv;
in vec4 color;
void main() { out_color = vec4(texture(tex0, uv).rgb * color.rgb, 1.0); }
