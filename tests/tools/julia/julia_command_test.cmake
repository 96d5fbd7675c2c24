# lamina julia on the constants of the credits and the bands scenes: the statistics it prints
# and the .ebr it writes are exactly those of the surfaces the show has always drawn (the
# field's sum to the last digit, the mesh file to the byte), however the builder gets there.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(cases
  "credits|0.34,0.82,-0.34,0.11|{\"triangles\": 217320, \"field\": {\"min\": 0, \"max\": 2.5, \"sum\": 959871.6579156958}}|ce10ccc04ce36ee840114adca29b1ce08d9d543149d288094b8ef4c735d5427f"
  "bands|-0.925,-0.256,0.347,-0.1|{\"triangles\": 72808, \"field\": {\"min\": 0, \"max\": 2.5, \"sum\": 716022.78235685849}}|0ddc7ea0c8659c7d88e395f45c872f5c7363c2c11d3c6e07d9e9097988e7fbea")

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 constant)
  list(GET fields 2 expected)
  list(GET fields 3 expectedHash)
  execute_process(COMMAND "${LAMINA}" julia --constant=${constant} --json -o "${WORK}/${name}.ebr"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${name}: exit ${code}\n${err}")
  endif()
  string(STRIP "${out}" out)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${name}: printed\n${out}\nexpected\n${expected}")
  endif()
  file(SHA256 "${WORK}/${name}.ebr" hash)
  if(NOT hash STREQUAL expectedHash)
    message(FATAL_ERROR "${name}.ebr has SHA-256 ${hash}, expected ${expectedHash}")
  endif()
endforeach()
