#version 110
// A band of light sweeps over each lit ground along the world axis picked by
// mask; value and mult_value turn the sweep round, freq moves it. Direction
// kinds above 3 light the whole ground evenly.
uniform sampler2D lines;
uniform int dir;
uniform vec4 mask;
uniform float value;
uniform float mult_value;
uniform float freq;
varying vec3 world;

void main()
{
    vec4 t = texture2D(lines, gl_TexCoord[0].st);
    float s = (dot(mask, vec4(world, 0.0)) + value) * mult_value;
    float band = pow(0.5 + 0.5 * sin((s + freq * 4.0) * 0.02), 6.0);
    if (dir > 3) band = 0.5;
    // the strips' coverage is the light
    gl_FragColor = vec4(vec3(0.4, 0.6, 1.0) * (t.a + t.rgb) * (0.3 + band), 1.0);
}
