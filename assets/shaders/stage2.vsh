#version 110
// Lit grounds of stage 2: world position for the sweeping light.
uniform mat4 icam;
varying vec3 world;

void main()
{
    world = (icam * (gl_ModelViewMatrix * gl_Vertex)).xyz;
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
}
