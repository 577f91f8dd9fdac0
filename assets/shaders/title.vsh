#version 110
// Title and stage 5 blocks: world position for the fragment stage.
uniform mat4 icam;
varying vec3 world;

void main()
{
    world = (icam * (gl_ModelViewMatrix * gl_Vertex)).xyz;
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
}
