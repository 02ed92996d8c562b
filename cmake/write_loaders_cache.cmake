# Writes a GdkPixbuf loaders cache that lists only the given loader modules (cmake -P).
#   -DQUERY=<gdk-pixbuf-query-loaders> -DOUTPUT=<file> -DMODULES=<module;module...>
execute_process(COMMAND "${QUERY}" ${MODULES}
                OUTPUT_FILE "${OUTPUT}.part" RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.part")
  message(FATAL_ERROR "${QUERY} failed (${status}): ${errors}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
