#include "shaders/program_check.h"

namespace Demo {

namespace {
ProgramCheck installedCheck = nullptr;
}

void setProgramCheck(ProgramCheck check) { installedCheck = check; }

ProgramCheck programCheck() { return installedCheck; }

}  // namespace Demo
