// Lit, textured mesh parts: texture x lit vertex colour, plus the specular
// highlight of the vertex's specular colour. tex0 = the part's first texture.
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
    highlight = VeloxSpecular(world.xyz, normal, a_specular, 16.0);
}
@fragment
uniform sampler2D tex0;
in vec2 uv;
in vec4 color;
in vec3 highlight;
void main() {
    vec4 texel = texture(tex0, uv);
    out_color = vec4(texel.rgb * color.rgb + highlight, texel.a * color.a);
}
