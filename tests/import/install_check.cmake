# cmake -DBUILD=DIR -DPREFIX=DIR -P install_check.cmake: installs the build
# into a scratch prefix; the four programs must be in PREFIX/bin and answer
# --version there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${PREFIX} failed")
endif()
foreach(program qtshare qtshare-import qtshare-plot qtshare-simulate)
  if(NOT EXISTS ${PREFIX}/bin/${program})
    message(FATAL_ERROR "${program} is not in ${PREFIX}/bin")
  endif()
  execute_process(COMMAND ${PREFIX}/bin/${program} --version RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^${program} ")
    message(FATAL_ERROR "${PREFIX}/bin/${program} --version: status ${rc}, output ${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
