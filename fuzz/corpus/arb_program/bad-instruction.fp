!!ARBfp1.0
FOO result.color, program.local[999];
TEMP a, a;
END
