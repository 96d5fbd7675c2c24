#define F(n) void n(out vec4 O, vec2 U)
F(mainImage) { O = vec4(1); }
