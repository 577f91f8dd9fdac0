#version 110
// Stage 04 and the ending: texture coordinates run past 1 on the tiled faces,
// so the pattern is repeated here; the grid drifts with the scroll offset.
uniform sampler2D lines;
uniform float sx;
uniform float sy;
varying vec3 world;

void main()
{
    vec2 uv = fract(gl_TexCoord[0].st);
    vec4 t = texture2D(lines, uv);
    vec2 g = fract((world.xy + vec2(sx, sy)) * 0.004);
    float grid = max(smoothstep(0.96, 1.0, g.x), smoothstep(0.96, 1.0, g.y));
    // the strips' coverage is the light
    gl_FragColor = vec4(vec3(0.6, 0.6, 1.0) * (t.a + t.rgb) + grid * vec3(0.2, 0.3, 0.8), 1.0);
}
