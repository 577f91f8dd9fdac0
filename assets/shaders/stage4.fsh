#version 110
// Stage 4: the line pattern with a glow that follows the scroll across the world.
uniform sampler2D lines;
uniform float sx;
uniform float sy;
varying vec3 world;

void main()
{
    vec4 t = texture2D(lines, gl_TexCoord[0].st);
    float d = length(world.xy + vec2(sx, sy)) * 0.002;
    float pulse = 0.6 + 0.4 * sin(d * 6.2831853);
    // The strips are drawn opaque into a clear texture: their coverage is the light.
    gl_FragColor = vec4(vec3(0.5, 0.7, 1.0) * (t.a + t.rgb) * pulse, 1.0);
}
