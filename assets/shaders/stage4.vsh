#version 110
// Stage 4 and 04 blocks: world position and the pattern moved by the scroll offset.
uniform mat4 icam;
uniform float sx;
uniform float sy;
varying vec3 world;

void main()
{
    world = (icam * (gl_ModelViewMatrix * gl_Vertex)).xyz;
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0 + vec4(sx, sy, 0.0, 0.0) * 0.001;
    gl_FrontColor = gl_Color;
}
