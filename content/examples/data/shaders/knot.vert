#version 330 compatibility
// The knot's vertices through the fixed-function matrices the camera and mesh events set,
// with the surface handed to knot.frag in eye space (the camera at 0, looking down -z).
out vec3 eyePosition;
out vec3 eyeNormal;
out vec3 objectPosition;

void main() {
    eyePosition = (gl_ModelViewMatrix * gl_Vertex).xyz;
    eyeNormal = gl_NormalMatrix * gl_Normal;
    objectPosition = gl_Vertex.xyz;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
