# tavolex_glob_sources(<var> <dir>...): every .cpp/.h/.ui/.qrc below the given folders.
# New files are picked up at the next build without editing a list.
function(tavolex_glob_sources var)
  set(result "")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.ui" "${dir}/*.qrc")
    list(APPEND result ${found})
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# With Ninja, CMake 3.25 re-runs moc only when a header it saw at the last run changes, so a
# Q_OBJECT header that a later glob adds would never reach moc in an existing build folder.
# When the globbed list changes, the moc step's stamp is removed and the step runs again.
function(tavolex_autogen_follows_sources target)
  string(MD5 digest "${ARGN}")
  set(record ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen_sources.md5)
  set(old "")
  if(EXISTS ${record})
    file(READ ${record} old)
  endif()
  if(NOT old STREQUAL digest)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${record} ${digest})
  endif()
endfunction()

# tavolex_add_test(<name> LIBS <libs...> [DIRS <dirs...>] [EXCLUDE <regex...>] [PROPERTIES ...]):
# one GoogleTest executable per library, registered with CTest test by test.
function(tavolex_add_test name)
  cmake_parse_arguments(T "" "" "LIBS;DIRS;PROPERTIES;EXCLUDE" ${ARGN})
  if(NOT T_DIRS)
    set(T_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  tavolex_glob_sources(srcs ${T_DIRS})
  foreach(pattern ${T_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  add_executable(${name} ${srcs})
  tavolex_autogen_follows_sources(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tavolex_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300 ${T_PROPERTIES})
  # The discovery script splits every list it is given, so a property value cannot hold a
  # ';' (an ENVIRONMENT list shifted every property after it); the test data folder reaches
  # the tests as a compile definition instead.
  target_compile_definitions(${name} PRIVATE TAVOLEX_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
endfunction()

# tavolex_add_layer(<target> <dir> PUBLIC_LIBS <libs...>): a static library of every source
# below <dir>; a layer that has no sources yet is an interface library so that the ones
# above it still link.
function(tavolex_add_layer target dir)
  cmake_parse_arguments(L "" "" "PUBLIC_LIBS;EXCLUDE" ${ARGN})
  tavolex_glob_sources(srcs ${dir})
  foreach(pattern ${L_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  set(has_cpp FALSE)
  foreach(s ${srcs})
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${target} STATIC ${srcs})
    tavolex_autogen_follows_sources(${target} ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${L_PUBLIC_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${L_PUBLIC_LIBS})
  endif()
endfunction()
