// Translucent additive parts (sprites, beams, particles, glows): texture x
// vertex colour, added to the picture. tex0 = the part's first texture.
@pass
blend add
cull none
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
void main() { out_color = texture(tex0, uv) * color; }
