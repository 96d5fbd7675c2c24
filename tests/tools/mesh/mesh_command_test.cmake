# lamina mesh import turns an OBJ into an .ebr that lamina mesh info reads back; a damaged
# .ebr gives a clear error and a non-zero exit; bounds are written as people write them.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/model.obj" "o Quad
v -1 -1 0
v 1 -1 0
v 1 1 0
v -1 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
f 1/1 2/2 3/3 4/4
o Tri
v 0 0 1
v 2 0 1
v 0 3.1 2
f 5 6 7
")

function(run expected_code)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if((expected_code STREQUAL "nonzero" AND code EQUAL 0) OR
     (NOT expected_code STREQUAL "nonzero" AND NOT code EQUAL expected_code))
    message(FATAL_ERROR "${ARGN}: exit ${code}, expected ${expected_code}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run(0 "${LAMINA}" mesh import "${WORK}/model.obj" -o "${WORK}/model.ebr")
run(0 "${LAMINA}" mesh info "${WORK}/model.ebr" --json)
string(STRIP "${out}" out)
set(expected [=[{"parts": [{"name": "Quad", "vertices": 4, "triangles": 2, "min": [-1, -1, 0], "max": [1, 1, 0]}, {"name": "Tri", "vertices": 3, "triangles": 1, "min": [0, 0, 1], "max": [2, 3.1, 2]}]}]=])
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "info --json printed\n${out}\nexpected\n${expected}")
endif()

run(0 "${LAMINA}" mesh info "${WORK}/model.ebr")
# Bounds as people write them: 3.1, not 3.0999999.
if(NOT out MATCHES "2 parts" OR NOT out MATCHES "part 1 'Tri': 3 vertices, 1 triangle, min \\(0, 0, 1\\), max \\(2, 3.1, 2\\)")
  message(FATAL_ERROR "info printed\n${out}")
endif()

# Text where a part count should be: far more parts than the bytes can hold.
file(WRITE "${WORK}/cut.ebr" "garbage")
run(1 "${LAMINA}" mesh info "${WORK}/cut.ebr")
if(NOT err MATCHES "damaged .ebr file")
  message(FATAL_ERROR "damaged file error was\n${err}")
endif()
run(nonzero "${LAMINA}" mesh import "${WORK}/model.obj")
run(nonzero "${LAMINA}" mesh import "${WORK}/missing.obj" -o "${WORK}/x.ebr")
