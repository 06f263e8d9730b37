// Planets and moons of the backdrop: the surface lit per pixel by the scene's
// sun (light 0) with a soft terminator, the sea's glint (texture alpha = how
// much the surface shines) and the atmosphere's rim, whose colour the mesh
// carries in the vertices' specular colour (black: no atmosphere).
// tex0 = the surface.
@pass
@vertex
out vec2 uv;
out vec3 normal;
out vec3 position;
out vec4 tint;
out vec3 air;
void main() {
    vec4 world = VeloxWorldPosition();
    gl_Position = VeloxClip(world);
    uv = VeloxUV(a_uv1);
    normal = VeloxWorldNormal();
    position = world.xyz;
    tint = VeloxDiffuse(a_diffuse);
    air = a_specular.rgb;
}
@fragment
uniform sampler2D tex0;
in vec2 uv;
i