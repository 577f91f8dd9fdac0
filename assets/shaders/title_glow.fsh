#version 110
// Wider two-pass blur for the title's glow: pass 1 across, pass 2 down, with a
// slight brightening so the lines bloom into a haze.
uniform sampler2D source;
uniform float width;
uniform float height;
uniform int pass;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 stride = pass == 1 ? vec2(2.0 / max(width, 1.0), 0.0) : vec2(0.0, 2.0 / max(height, 1.0));
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -5; i <= 5; ++i) {
        float k = 1.0 - abs(float(i)) / 6.0;
        sum += texture2D(source, uv + stride * float(i)) * k;
        total += k;
    }
    gl_FragColor = sum / total * 1.2 * gl_Color;
}
