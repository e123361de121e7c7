# Helpers that give every folder the same shape: one static library of the
# folder's sources, and one test program per file in its tests/ folder.

set(TOVIK_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Wunused -Woverloaded-virtual
    -Wformat=2 -Wimplicit-fallthrough)
# GCC 12's -Wrestrict misfires inside libstdc++'s std::string::insert at -O3
# (GCC bugs 105329 and 105651, "text" + std::string), so a Release build would stop on
# code that is correct. Later releases do not warn there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND TOVIK_WARNINGS -Wno-restrict)
endif()
# The gcc build is the one that keeps the tree warning-free; the clang fuzz
# build only needs to compile.
if(NOT TOVIK_FUZZ)
  list(APPEND TOVIK_WARNINGS -Werror)
endif()

# tovik_library(<name> [DEPS <targets>...] [SYSTEM <targets>...])
# Builds the *.cpp of the current folder into a static library. A folder
# without sources yet gives an interface library, so that users can already
# name it.
function(tovik_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/libs)
    target_compile_options(${name} PRIVATE ${TOVIK_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/libs)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_SYSTEM})
  endif()
endfunction()

# tovik_tests(<library> [DEPS <targets>...] [LOCK <resource> [LOCKED <test names>...]]
#             [SLOW <test names>...] [SERIAL <test names>...])
# Every tests/*_test.cpp becomes one program. The label comes from the name:
# *_gl_test.cpp needs a display, *_net_test.cpp loopback sockets,
# *_audio_test.cpp a sound device; everything else is "unit". Tests run in the
# folder's tests/ directory of the build tree, so fixtures written there stay
# apart from the sources. Tests that name the same LOCK never run at the same
# time (devices that every process on the machine sees); with LOCKED only the programs named
# there take the lock. Programs named under SERIAL run with no other test beside them: they
# time several processes against each other and a loaded machine skews what they measure.
function(tovik_tests lib)
  if(NOT TOVIK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LOCK" "DEPS;SLOW;LOCKED;SERIAL" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp")
  set(support "")
  file(GLOB support CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp")
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(label unit)
    if(base MATCHES "_gl_test$")
      set(label gl)
    elseif(base MATCHES "_net_test$")
      set(label net)
    elseif(base MATCHES "_audio_test$")
      set(label audio)
    endif()
    # Programs named under SLOW (whole races of many cars) may take up to 15 minutes.
    set(timeout "")
    if(base IN_LIST ARG_SLOW)
      set(timeout TIMEOUT 900)
    endif()
    set(lock "")
    if(ARG_LOCK AND (NOT ARG_LOCKED OR base IN_LIST ARG_LOCKED))
      set(lock RESOURCE_LOCK ${ARG_LOCK})
    endif()
    if(base IN_LIST ARG_SERIAL)
      list(APPEND lock RUN_SERIAL TRUE)
    endif()
    set(exe ${lib}_${base})
    add_executable(${exe} ${src} ${support})
    target_compile_options(${exe} PRIVATE ${TOVIK_WARNINGS})
    target_compile_definitions(${exe} PRIVATE
      TOVIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      TOVIK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    target_link_libraries(${exe} PRIVATE ${lib} ${ARG_DEPS} tovik_testsupport GTest::gtest GTest::gtest_main GTest::gmock)
    set(workdir ${CMAKE_CURRENT_BINARY_DIR}/tests/${base})
    file(MAKE_DIRECTORY ${workdir})
    gtest_discover_tests(${exe} WORKING_DIRECTORY ${workdir}
      TEST_PREFIX "${exe}." DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${label} ENVIRONMENT "TOVIK_NO_MESSAGEBOX=1" ${lock} ${timeout})
  endforeach()
endfunction()
