!!ARBfp1.0
# Texture unit 0 times the interpolated colour, tinted, plus a rim glow.
# program.local[0] = tint: the colour is multiplied by (1 + local[0]), so all zero keeps it
# program.local[1] = rim glow colour (rgb) and strength (a); the rim factor is texcoord[1].x,
#                    which bend.vp writes (without it the factor is 0 and there is no glow)
PARAM tint = program.local[0];
PARAM rim = program.local[1];
TEMP t, c, g;
TEX t, fragment.texcoord[0], texture[0], 2D;
MUL c, t, fragment.color;
MAD c, c, tint, c;
MUL g, rim, rim.w;
MAD c.xyz, g, fragment.texcoord[1].x, c;
MOV_SAT result.color, c;
END
