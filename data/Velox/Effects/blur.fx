// Motion blur: the frame's copy drawn back over the frame with the vertex
// colour ARGB(strength, tint) and the blend copy x colour x (1 - a) + frame x a.
// As the copy is the frame itself, that is frame x (colour x (1 - a) + a): one
// multiplicative quad, no copy needed. A white tint leaves the frame unchanged.
@pass
blend zero src_color
cull none
depth_test off
depth_write off
@vertex
out vec4 color;
void main() {
    gl_Position = VeloxTargetClip(a_position);
    color = a_diffuse;
}
@fragment
in vec4 color;
void main() { out_color = vec4(color.rgb * (1.0 - color.a) + color.a, 1.0); }
