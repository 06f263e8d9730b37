// Lit, textured ship hulls with self-lit markings: like mesh.fx (texture x lit
// vertex colour plus the specular highlight), and where the texture's alpha is
// below 1 its colour glows by itself (windows, light strips), unlit and
// untinted. tex0 = the part's first texture.
@pass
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
    vec3 glow = texel.rgb * (1.0 - texel.a) * 1.6;
    out_color = vec4(texel.rgb * color.rgb + highlight + glow, color.a);
}
