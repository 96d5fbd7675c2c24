!!ARBfp1.0
MOV result.color, program.local[0];
END
