# Holds the build to the layers of the code: each library links, and its
# files include, only libraries of the layers below its own, so no two
# libraries need each other.  The programs' code never reaches what only
# the tools and the tests use.
#
#   cmake -DGRAPH=link_graph.txt -DSOURCE_DIR=<source tree> -P check_layers.cmake
#
# GRAPH has a line per target, NAME|TYPE|LINKS|FILES with the lists joined
# by commas and the files relative to SOURCE_DIR (layers.cmake writes it at
# configure time).  Every problem found is reported; any fails the run.

# The layers, bottom first.  A library in none of them fails the check: a
# new library is given its place here.
set(layers
  "vestran_system"                                     # the process's services
  "vestran_dosnames"                                   # DOS names on Linux
  "vestran_filesystem"                                 # files by DOS name
  "vestran_archive"                                    # the backup's archives
  "vestran_bbsdata,vestran_settings,vestran_console"   # records, settings, screen
  "vestran_core,vestran_view"                          # run context, bulletin frame, sysop log; the viewer
  "vestran_bulletins,vestran_jobs,vestran_setup"       # the jobs, the editors
  "vestran_run,vestran_setup_run")                     # a whole run, a whole session
# Linked only by the tools, the tests and the fuzz targets.
set(test_side_libraries vestran_fixtures vestran_testing)
# Folders of code for the tools and tests that no library is built from.
set(test_side_folders tests tools fuzz)
# What gets installed: above every layer, and as free of the test side.
set(programs vestran vestran-setup vestran-view)

cmake_minimum_required(VERSION 3.20)

foreach(var GRAPH SOURCE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_layers.cmake needs -D${var}=...")
  endif()
endforeach()

set(layer_count 0)
foreach(row ${layers})
  string(REPLACE "," ";" row "${row}")
  foreach(library ${row})
    set(layer_of_${library} ${layer_count})
  endforeach()
  math(EXPR layer_count "${layer_count} + 1")
endforeach()
foreach(program ${programs})
  set(layer_of_${program} ${layer_count})
endforeach()

set(problems "")
macro(problem text)
  list(APPEND problems "${text}")
endmacro()

# Reads the graph.
file(STRINGS ${GRAPH} lines)
set(targets "")
foreach(line ${lines})
  string(REPLACE "|" ";" fields "${line}")
  list(LENGTH fields field_count)
  if(NOT field_count EQUAL 4)
    message(FATAL_ERROR "${GRAPH}: not NAME|TYPE|LINKS|FILES: ${line}")
  endif()
  list(GET fields 0 name)
  list(GET fields 1 type_of_${name})
  list(GET fields 2 links)
  list(GET fields 3 files)
  string(REPLACE "," ";" links_of_${name} "${links}")
  string(REPLACE "," ";" files_of_${name} "${files}")
  list(REMOVE_DUPLICATES links_of_${name})
  list(APPEND targets ${name})
endforeach()

# Sorts the targets: product libraries with their layer, the test side, the
# rest (programs, tools, tests); and maps each folder to its library.
set(product_libraries "")
foreach(name ${targets})
  if(NOT type_of_${name} MATCHES "LIBRARY$")
    continue()
  endif()
  if(name IN_LIST test_side_libraries)
    set(side_of_${name} test)
  elseif(DEFINED layer_of_${name})
    list(APPEND product_libraries ${name})
  else()
    problem("${name} has no layer: give it one in the table of tests/layers/check_layers.cmake")
    continue()
  endif()
  set(folders "")
  foreach(file ${files_of_${name}})
    string(REGEX REPLACE "/.*" "" folder "${file}")
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(LENGTH folders folder_count)
  if(folder_count GREATER 1)
    list(JOIN folders ", " folder_names)
    problem("${name} is built from files of several folders (${folder_names}): a library is one folder")
  endif()
  foreach(folder ${folders})
    if(DEFINED library_of_folder_${folder})
      problem("${folder}/ holds files of both ${library_of_folder_${folder}} and ${name}")
    endif()
    set(library_of_folder_${folder} ${name})
  endforeach()
endforeach()
foreach(folder ${test_side_folders})
  if(NOT DEFINED library_of_folder_${folder})
    set(library_of_folder_${folder} "the tests and tools")
  endif()
endforeach()

# What each library and program links.
foreach(name ${product_libraries} ${programs})
  if(NOT name IN_LIST targets)
    if(name IN_LIST programs)
      problem("the program ${name} is not in the build")
    endif()
    continue()
  endif()
  foreach(dep ${links_of_${name}})
    if(DEFINED side_of_${dep})
      problem("${name} links ${dep}, which only the tools and the tests may link")
    elseif(NOT dep IN_LIST targets)
      # Outside the project (libzip, libacl).
    elseif(NOT DEFINED layer_of_${dep})
      problem("${name} links ${dep}, which has no layer")
    elseif(NOT layer_of_${dep} LESS layer_of_${name})
      if(layer_of_${dep} EQUAL layer_of_${name})
        problem("${name} links ${dep}, of its own layer")
      else()
        problem("${name} links ${dep}, of a layer above it")
      endif()
    endif()
  endforeach()
endforeach()

# What each of their files includes: a header of its own library or of a
# library below it.
foreach(name ${product_libraries} ${programs})
  if(NOT name IN_LIST targets)
    continue()
  endif()
  foreach(file ${files_of_${name}})
    if(NOT EXISTS ${SOURCE_DIR}/${file})
      problem("${file} of ${name} is not in ${SOURCE_DIR}")
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(include ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${include}")
      if(NOT header MATCHES "/")
        continue()
      endif()
      string(REGEX REPLACE "/.*" "" folder "${header}")
      if(NOT DEFINED library_of_folder_${folder})
        continue()
      endif()
      set(owner ${library_of_folder_${folder}})
      if(owner STREQUAL name)
        continue()
      endif()
      if(NOT DEFINED layer_of_${owner})
        problem("${file} of ${name} includes ${header}, which only the tools and the tests may use")
      elseif(NOT layer_of_${owner} LESS layer_of_${name})
        problem("${file} of ${name} includes ${header}, of ${owner}, not of a layer below it")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " report)
  message(FATAL_ERROR "The libraries break their layers:\n  ${report}")
endif()
message(STATUS "Every library links and includes only the layers below its own")
