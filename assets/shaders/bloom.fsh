#version 110
// Three passes over the captured frame: 1 keeps the bright parts and blurs
// them across, 2 blurs them down, 3 widens the result once more.
uniform sampler2D source;
uniform float width;
uniform float height;
uniform int pass;

vec4 bright(vec2 uv)
{
    vec4 c = texture2D(source, uv);
    float l = max(c.r, max(c.g, c.b));
    return c * smoothstep(0.55, 0.9, l);
}

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 texel = vec2(1.0 / max(width, 1.0), 1.0 / max(height, 1.0));
    vec2 stride = pass == 2 ? vec2(0.0, texel.y) : vec2(texel.x, 0.0);
    if (pass == 3) stride = texel * 1.5;
    float w[5];
    w[0] = 0.227027; w[1] = 0.194594; w[2] = 0.121621; w[3] = 0.054054; w[4] = 0.016216;
    vec4 sum = vec4(0.0);
    for (int i = -4; i <= 4; ++i) {
        vec2 p = uv + stride * float(i);
        vec4 s = pass == 1 ? bright(p) : texture2D(source, p);
        sum += s * w[i < 0 ? -i : i];
    }
    gl_FragColor = vec4(sum.rgb, 1.0) * gl_Color;
}
