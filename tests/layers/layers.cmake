# Writes the link graph of every target of the build (what each links and
# which files it is built from) and registers the tests that hold it to the
# layers of check_layers.cmake.  Included at the end of the top
# CMakeLists.txt, once every target and link is declared.

function(vestran_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vestran_targets_under(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

vestran_targets_under(${CMAKE_SOURCE_DIR} all_targets)
set(graph "")
foreach(target ${all_targets})
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    continue()
  endif()
  # A line per target: NAME|TYPE|LINKS|FILES, lists joined by commas.  What
  # it links is its own link line and what it hands on to those linking it.
  # Files are relative to the source directory.
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH prefix ${CMAKE_SOURCE_DIR} ${dir})
  if(NOT prefix STREQUAL "")
    string(APPEND prefix "/")
  endif()
  set(links "$<TARGET_PROPERTY:${target},LINK_LIBRARIES>")
  list(APPEND links "$<TARGET_PROPERTY:${target},INTERFACE_LINK_LIBRARIES>")
  string(APPEND graph "${target}|${type}|$<JOIN:${links},$<COMMA>>|"
         "${prefix}$<JOIN:$<TARGET_PROPERTY:${target},SOURCES>,$<COMMA>${prefix}>\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/link_graph.txt CONTENT "${graph}")

add_test(NAME layers
  COMMAND ${CMAKE_COMMAND} -DGRAPH=${CMAKE_BINARY_DIR}/link_graph.txt
          -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake)

# The check on graphs that break the layers, each with the line it must
# report: the loop the job table once made between core and the jobs, a
# program linking a fixture, a library left out of the table, a header
# included from a layer above.
set(broken_graphs
  "loop|vestran_core links vestran_bulletins, of a layer above it"
  "fixtures_in_program|vestran links vestran_fixtures, which only the tools and the tests may link"
  "unknown_library|vestran_reports has no layer"
  "upward_include|core/frame.cc of vestran_core includes vestran/job_table.h, of vestran_run, not of a layer below it")
foreach(case ${broken_graphs})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 line)
  set(dir ${CMAKE_CURRENT_LIST_DIR}/cases/${name})
  add_test(NAME layers_refuse_${name}
    COMMAND ${CMAKE_COMMAND} -DGRAPH=${dir}/graph.txt -DSOURCE_DIR=${dir}
            -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake)
  # Fails when the line is missing, and when the check passes.
  set_tests_properties(layers_refuse_${name} PROPERTIES
    PASS_REGULAR_EXPRESSION "The libraries break their layers:.*${line}")
endforeach()
