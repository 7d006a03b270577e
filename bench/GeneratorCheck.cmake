# Checks the workbook generator: the same seed gives the same bytes, another seed other
# bytes, and the converter lists the worksheets and converts the big one.
# Run by CTest: cmake -DGENERATOR=... -DCONVERTER=... -DWORK_DIR=... -P GeneratorCheck.cmake

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(generate name seed)
  execute_process(
    COMMAND "${GENERATOR}" --size-mb 1 --sheets 3 --seed ${seed} --out "${WORK_DIR}/${name}.xml"
    RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "generator failed (${status}): ${error}")
  endif()
  file(SHA256 "${WORK_DIR}/${name}.xml" hash)
  set(${name}_hash ${hash} PARENT_SCOPE)
endfunction()

generate(first 5)
generate(again 5)
generate(other 6)
if(NOT first_hash STREQUAL again_hash)
  message(FATAL_ERROR "the same seed gave different workbooks")
endif()
if(first_hash STREQUAL other_hash)
  message(FATAL_ERROR "different seeds gave the same workbook")
endif()

execute_process(COMMAND "${CONVERTER}" "${WORK_DIR}/first.xml" --list
  RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE error)
set(expected "1\tLedger\n2\tSummary\n3\tNotes &amp; Terms\n")
if(NOT status EQUAL 0 OR NOT listing STREQUAL expected)
  message(FATAL_ERROR "unexpected listing (${status}): '${listing}' ${error}")
endif()

execute_process(COMMAND "${CONVERTER}" "${WORK_DIR}/first.xml" --sheet 1 -o "${WORK_DIR}/source.txt"
  RESULT_VARIABLE status ERROR_VARIABLE error)
file(SIZE "${WORK_DIR}/source.txt" size)
if(NOT status EQUAL 0 OR size LESS 100000)
  message(FATAL_ERROR "conversion failed (${status}, ${size} bytes): ${error}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
