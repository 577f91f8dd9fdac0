#version 110
// Samples the bound texture through a small ripple; the colour's alpha sets its strength.
uniform sampler2D source;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 d = uv - vec2(0.5, 0.5);
    float r = length(d);
    vec2 offset = r > 0.0001 ? d / r * sin(r * 40.0) * 0.01 * gl_Color.a : vec2(0.0);
    vec4 c = texture2D(source, uv + offset);
    gl_FragColor = vec4(c.rgb * gl_Color.rgb, c.a);
}
