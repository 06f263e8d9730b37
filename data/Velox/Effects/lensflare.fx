// Lens-flare quads of the interface layer: pre-transformed pixels, texture x
// vertex colour (the flare table's colour, its alpha the flare's strength),
// added to the picture so the flares brighten what lies under them.
// tex0 = the flare texture.
@pass
blend add
cull none
depth_test off
depth_write off
@vertex
out vec2 uv;
out vec4 color;
void main() {
    gl_Position = VeloxScreenClip(a_position);
    uv = a_uv1;
    color = a_diffuse;
}
@fragment
uniform sampler2D tex0;
in vec2 uv;
in vec4 color;
void main() { out_color = texture(tex0, uv) * color; }
