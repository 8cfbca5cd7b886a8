# The installed package: the programs and their manual pages, the header
# <bcross/bcross.h>, one static library libbcross.a holding the api and every
# engine library beneath it, a CMake package (find_package(bcross) gives the
# target bcross::bcross) and a pkg-config file (bcross.pc).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The console program exists only with the single-precision engine.
set(man_pages ${PROJECT_SOURCE_DIR}/docs/man/bcross-calc.1)
if(TARGET bcross)
  install(TARGETS bcross RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND man_pages ${PROJECT_SOURCE_DIR}/docs/man/bcross.1)
endif()
if(TARGET bcross-calc)
  install(TARGETS bcross-calc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The project's libraries the api stands on: its link libraries, followed
# through every bcross_* target. Anything else they link is header-only or a
# part of the toolchain.
function(bcross_link_closure target result)
  set(seen ${${result}})
  get_target_property(type ${target} TYPE)
  set(properties INTERFACE_LINK_LIBRARIES)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND properties LINK_LIBRARIES)
  endif()
  foreach(property IN LISTS properties)
    get_target_property(links ${target} ${property})
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET ${link} AND link MATCHES "^bcross_" AND NOT link IN_LIST seen)
        list(APPEND seen ${link})
        bcross_link_closure(${link} seen)
      endif()
    endforeach()
  endforeach()
  set(${result} ${seen} PARENT_SCOPE)
endfunction()

set(bcross_engine bcross_api)
bcross_link_closure(bcross_api bcross_engine)

# One archive of all their objects, position-independent so that it also
# links into shared objects (the Python module, a user's plug-in). Without
# semantic interposition the compiler inlines and specialises across the
# engine's own functions as it does for an executable.
set(objects)
foreach(library IN LISTS bcross_engine)
  get_target_property(type ${library} TYPE)
  if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
    set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${library} PRIVATE -fno-semantic-interposition)
    list(APPEND objects $<TARGET_OBJECTS:${library}>)
  endif()
endforeach()

# The header as it is installed, <bcross/bcross.h>, also in the build tree.
configure_file(${PROJECT_SOURCE_DIR}/api/bcross.h ${PROJECT_BINARY_DIR}/include/bcross/bcross.h
               COPYONLY)

add_library(bcross_package STATIC ${objects})
add_library(bcross::bcross ALIAS bcross_package)
set_target_properties(bcross_package PROPERTIES OUTPUT_NAME bcross EXPORT_NAME bcross
                                                LINKER_LANGUAGE CXX)
target_include_directories(bcross_package INTERFACE
  $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(bcross_package INTERFACE cxx_std_20)

install(TARGETS bcross_package EXPORT bcrossTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/api/bcross.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/bcross)

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/bcross)
install(EXPORT bcrossTargets NAMESPACE bcross:: DESTINATION ${config_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/bcrossConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/bcrossConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/bcrossConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/bcrossConfig.cmake
              ${PROJECT_BINARY_DIR}/package/bcrossConfigVersion.cmake DESTINATION ${config_dir})

# The pkg-config file finds the prefix from its own place, so that the
# installed tree can be moved (or installed with cmake --install --prefix).
file(RELATIVE_PATH pc_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/bcross.pc.in ${PROJECT_BINARY_DIR}/package/bcross.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/bcross.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
