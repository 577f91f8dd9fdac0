# strivalon_library(NAME [LIBS ...]): a static library of every .cpp below the
# calling folder (recursively); the repository root is its include root.
function(strivalon_library name)
  cmake_parse_arguments(A "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_LIBS})
  endif()
endfunction()

# strivalon_tests(LIBS ...): one test program per *_test.cpp in the calling
# folder. Labels follow the file name: *_gl_test.cpp -> gl (needs a display),
# *_slow_test.cpp -> slow, anything else -> unit. Shared helpers of a folder
# live in files not ending in _test.cpp and are compiled into each program.
function(strivalon_tests)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER helpers EXCLUDE REGEX "_test\\.cpp$")
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    set(exe "test_${prefix}_${base}")
    add_executable(${exe} ${t} ${helpers})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${exe} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
    target_compile_definitions(${exe} PRIVATE
      STRIVALON_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      STRIVALON_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${rel}/${base} COMMAND ${exe})
    set_tests_properties(${rel}/${base} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    if(base MATCHES "_gl_test$")
      set_tests_properties(${rel}/${base} PROPERTIES LABELS gl)
    elseif(base MATCHES "_slow_test$")
      set_tests_properties(${rel}/${base} PROPERTIES LABELS slow)
    else()
      set_tests_properties(${rel}/${base} PROPERTIES LABELS unit)
    endif()
  endforeach()
endfunction()

# strivalon_add_subfolders(): adds each sub-folder of the calling folder that
# has a CMakeLists.txt, in name order.
macro(strivalon_add_subfolders)
  file(GLOB _subdirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _subdirs)
  foreach(_d ${_subdirs})
    if(IS_DIRECTORY ${_d} AND EXISTS ${_d}/CMakeLists.txt)
      add_subdirectory(${_d})
    endif()
  endforeach()
endmacro()

# strivalon_fuzz_target(NAME SOURCES ... LIBS ...): one libFuzzer target. Its
# seed inputs live in corpus/ and inputs that once crashed in crashes/ beside
# the calling CMakeLists.txt. With STRIVALON_FUZZ (clang) this builds
# fuzz_NAME for libFuzzer; otherwise a plain driver fuzzreplay_NAME that
# feeds every kept input, then a fixed number of seeded mutations of them, to
# the entry point, registered as the unit test fuzz/NAME.
function(strivalon_fuzz_target name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR}/corpus ${CMAKE_CURRENT_SOURCE_DIR}/crashes)
  if(STRIVALON_FUZZ)
    add_executable(fuzz_${name} ${A_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.dir "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT TARGET fuzz_all)
      add_custom_target(fuzz_all)
    endif()
    add_dependencies(fuzz_all fuzz_${name})
  else()
    add_executable(fuzzreplay_${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(fuzzreplay_${name} PRIVATE ${A_LIBS})
    set_target_properties(fuzzreplay_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME fuzz/${name} COMMAND fuzzreplay_${name} ${dirs})
    set_tests_properties(fuzz/${name} PROPERTIES LABELS unit)
  endif()
endfunction()
