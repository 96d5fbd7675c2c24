void mainImage(out vec4 c, in vec2 p) { c = vec4(1); }
void main() { mainImage(gl_FragColor, gl_FragCoord.xy); }
