# Helpers that give every library, test and tool the same settings.
# Sources are found by globbing so that adding a file never means editing a shared list.

set(QUILLFEN_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/desktop/src)

function(quillfen_apply_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  target_include_directories(${target} PUBLIC ${QUILLFEN_SOURCE_ROOT} ${CMAKE_BINARY_DIR}/generated)
endfunction()

# quillfen_library(<target> [LINKS <libs>...])
# One static library from every .cpp below the calling folder; a folder that holds
# only headers so far becomes an interface library with the same links.
function(quillfen_library target)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${target} STATIC ${sources} ${headers})
    quillfen_apply_settings(${target})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${QUILLFEN_SOURCE_ROOT} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# quillfen_test(<target> [GUI] [LINKS <libs>...] [TIMEOUT <seconds>] [LABELS <labels>...]
#               [RESOURCE_LOCK <name>])
# One test program from the .cpp files of the calling folder (not its subfolders);
# every GoogleTest case becomes a ctest test. GUI gives it a QGuiApplication.
# RESOURCE_LOCK keeps its cases from running at the same time as each other
# (or as others naming the same lock), for a fixed port they all listen on.
function(quillfen_test target)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT;RESOURCE_LOCK" "LINKS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${sources})
  quillfen_apply_settings(${target})
  if(ARG_GUI)
    set(test_main QuillfenGuiTestMain)
  else()
    set(test_main QuillfenTestMain)
  endif()
  target_link_libraries(${target} PRIVATE ${test_main} QuillfenTestSupport ${ARG_LINKS})
  # An empty property value would swallow the next property's name.
  set(lock)
  if(ARG_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ${lock} LABELS "${ARG_LABELS}")
endfunction()
