// Smoke particles: world translucent list, alpha blended over the picture so
// smoke darkens what lies behind it instead of adding light. Texture x vertex
// colour: the particle tint of the scene's light arrives in the vertex colour
// and the particle's remaining life in its alpha. tex0 = the smoke atlas.
@pass
blend alpha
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
