#version 110
// Line pattern on the blocks, tinted by the base colour, with bands of light
// running up through the world over time.
uniform sampler2D lines;
uniform float freq;
uniform vec4 basecolor;
varying vec3 world;

void main()
{
    vec4 t = texture2D(lines, gl_TexCoord[0].st);
    float wave = 0.5 + 0.5 * sin(world.y * 0.01 - freq * 0.05);
    float band = pow(wave, 8.0);
    vec3 c = t.rgb * basecolor.rgb * (0.4 + band);
    gl_FragColor = vec4(c, basecolor.a * max(t.a, band * 0.5));
}
