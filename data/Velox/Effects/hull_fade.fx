// Ship debris that fades away: lit and textured like hull.fx, blended by the
// vertex (or material) alpha so the fade material can dissolve it. Parts using
// it are translucent (type=1); they still write depth so the pieces sort
// themselves.
@pass
blend alpha
cull ccw
depth_write on
@vertex
out vec2 uv;
out vec4 color;
out vec3 highlight;
void main() {
    vec4 world = VeloxWorldPosition();
    vec3 normal = VeloxWorldNormal();
    gl_Position = VeloxClip(world);
    uv = VeloxUV(a_uv1);
    color = VeloxLighting(world.xyz, normal, VeloxDiffuse(a_diffuse));
    highlight = VeloxSpecular(world.xyz, normal, a_specular, 24.0);
}
@fragment
uniform sampler2D tex0;
in vec2 uv;
in vec4 color;
in vec3 highlight;
void main() {
    vec4 texel = texture(tex0, uv);
    vec3 glow = texel.rgb * (1.0 - texel.a) * 1.2;
    out_color = vec4(texel.rgb * color.rgb + highlight + glow, color.a);
}
