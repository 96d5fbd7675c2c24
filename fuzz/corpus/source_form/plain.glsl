#version 410 core
out vec4 c;
void main(void) { c = vec4(1); }
