// Two named passes over shared code, every kind of state line.
@common
float Half(float x) { return x * 0.5; }
@pass glow
blend src_alpha inv_src_alpha
cull ccw
depth_test on
depth_write off
@vertex
out vec2 uv;
void main() { gl_Position = VeloxClip(VeloxWorldPosition()); uv = a_uv1; }
@fragment
uniform sampler2D tex0;
in vec2 uv;
void main() { out_color = texture(tex0, uv) * Half(2.0); }
@pass
blend alpha
cull cw
@vertex
void main() { gl_Position = vec4(a_position, 1.0); }
@fragment
void main() { out_color = vec4(1.0); }
