#version 110
// Two-pass blur of the glow layer: pass 1 across, pass 2 down.
uniform sampler2D source;
uniform float width;
uniform float height;
uniform int pass;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 stride = pass == 1 ? vec2(1.0 / max(width, 1.0), 0.0) : vec2(0.0, 1.0 / max(height, 1.0));
    vec4 sum = texture2D(source, uv) * 0.2;
    sum += (texture2D(source, uv + stride) + texture2D(source, uv - stride)) * 0.16;
    sum += (texture2D(source, uv + 2.0 * stride) + texture2D(source, uv - 2.0 * stride)) * 0.12;
    sum += (texture2D(source, uv + 3.0 * stride) + texture2D(source, uv - 3.0 * stride)) * 0.08;
    sum += (texture2D(source, uv + 4.0 * stride) + texture2D(source, uv - 4.0 * stride)) * 0.04;
    gl_FragColor = sum * gl_Color;
}
