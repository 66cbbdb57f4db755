# Rebuilds the bundled sample from its text and checks that the committed
# compiled glossary is the same, byte for byte.
execute_process(COMMAND "${MAKE_FIXTURE}" "${SOURCE}" "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_fixture failed: ${result}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${EXPECTED}"
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is out of date; rebuild it from ${SOURCE}")
endif()
