// A colour ramp: red follows u, green follows v, blue is constant.
varying vec2 uv;
uniform float brightness;

void main()
{
    gl_FragColor = vec4(uv.x * brightness, uv.y * brightness, 0.5, 1.0);
}
