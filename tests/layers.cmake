# The layering of the folders: each source (tests and the reference tools
# aside) includes only its own folder and the folders beneath it. Run as a test: cmake -P tests/layers.cmake
# with SOURCE_DIR set to the top of the tree.
set(allowed_core core)
set(allowed_numeric core numeric)
set(allowed_wiener core numeric wiener)
set(allowed_linear core numeric linear)
set(allowed_bridge core numeric linear bridge)
set(allowed_inverse core numeric wiener linear bridge inverse)
# The one include upward: the request's words (Kind, Parameters, Unknown), data without behaviour.
set(allowed_precise core numeric precise api/vocabulary.h)
set(allowed_api core numeric wiener linear bridge inverse precise api)
set(allowed_console core numeric wiener linear bridge inverse console)
set(allowed_calc api calc console/fields.h)

set(failures "")
foreach(folder core numeric wiener linear bridge inverse precise api console calc)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp
       ${SOURCE_DIR}/${folder}/*.inc)
  list(FILTER sources EXCLUDE REGEX "(_test\\.cpp|/reference/.*)$")
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" included "${line}")
      set(ok FALSE)
      foreach(allowed IN LISTS allowed_${folder})
        if(included STREQUAL allowed OR included MATCHES "^${allowed}/")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH where ${SOURCE_DIR} ${source})
        string(APPEND failures "  ${where} includes ${included}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# The floors inside precise/: a source includes headers of precise/ on its own
# floor or below (a .cpp stands on the floor of its header; tests and the
# reference tables aside).
#   0  the normal law (and the pair P, Q; the tests' error tally)
#   1  quadrature
#   2  the one-sided and the two-line probabilities
#   3  the six kinds and the general problem
#   4  solves; first passage and curves, above the kinds
set(floor_split 0)
set(floor_normal 0)
set(floor_accuracy 0)
set(floor_quadrature 1)
set(floor_one_sided 2)
set(floor_two_lines 2)
set(floor_two_lines_band 2)
set(floor_precise 3)
set(floor_bands 3)
set(floor_general 3)
set(floor_solve 4)
set(floor_first_passage 4)
set(floor_curve 4)
set(floor_curve_volterra 4)
file(GLOB precise_sources ${SOURCE_DIR}/precise/*.h ${SOURCE_DIR}/precise/*.cpp)
list(FILTER precise_sources EXCLUDE REGEX "_test\\.cpp$")
foreach(source IN LISTS precise_sources)
  get_filename_component(name ${source} NAME_WE)
  file(RELATIVE_PATH where ${SOURCE_DIR} ${source})
  if(NOT DEFINED floor_${name})
    string(APPEND failures "  ${where} stands on no floor of precise/ (tests/layers.cmake)\n")
    continue()
  endif()
  file(STRINGS ${source} includes REGEX "^#include \"precise/[a-z_]+\\.h\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"precise/([a-z_]+)\\.h\".*" "\\1" included "${line}")
    if(NOT DEFINED floor_${included})
      string(APPEND failures "  ${where} includes precise/${included}.h, on no floor\n")
    elseif(floor_${included} GREATER floor_${name})
      string(APPEND failures
             "  ${where} (floor ${floor_${name}}) includes precise/${included}.h (floor ${floor_${included}})\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "includes against the layering:\n${failures}")
endif()
