// Volume clouds of the backdrop: camera-facing puffs from the 4 x 4 atlas
// cloud.tga, blended over the picture back to front (the cloud sorts them).
// The vertex colour, computed by the cloud from the scene's light and its
// brightness keys, is the puff's colour; its alpha fades the whole cloud.
// tex0 = cloud.tga.
@pass
blend alpha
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
