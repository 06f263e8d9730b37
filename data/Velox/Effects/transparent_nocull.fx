// Ribbon trails: world translucent list, both sides drawn, added to the
// picture. The trail's vertices are white, so the strip shows its texture
// (tex0 = the trail texture) at full strength; the material may still recolour
// it. Depth is tested but never written, so trails never hide one another.
@pass
blend add
cull none
depth_test on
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
