#version 110
// Line pattern on the blocks (the strips' coverage), tinted by the base
// colour, with bands of light running up through the world over time.
uniform sampler2D lines;
uniform float freq;
uniform vec4 basecolor;
varying vec3 world;

void main()
{
    vec4 t = texture2D(lines, gl_TexCoord[0].st);
    float wave = 0.5 + 0.5 * sin(world.y * 0.01 - freq * 0.05);
    float band = pow(wave, 8.0);
    // The strips are drawn opaque into a clear texture: their coverage is the light.
    vec3 c = basecolor.rgb * (t.a * (0.4 + band) + t.rgb);
    gl_FragColor = vec4(c, basecolor.a);
}
