// The GL, GLU and GLEW declarations the engine draws with. Safe to include anywhere: it pulls
// in no window-system header.
#pragma once

#include <GL/glew.h>
#include <GL/glu.h>
