# Helpers shared by the engine, game and test build files.

# vk_library(<target> <dir> [DEPS <targets>...])
# A static library made of every .cpp file in <dir> (not recursive).
function(vk_library target dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    # An area with headers only so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# vk_tests(<dir> LIBS <targets>...)
# One test executable per <dir>/*_test.cpp, named after the directory and the
# file, each registered with CTest test by test. Every file it takes is
# recorded, so that vk_check_tests can find a test file no call took.
function(vk_tests dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  set_property(GLOBAL APPEND PROPERTY VK_TEST_SOURCES ${tests})
  get_filename_component(area ${dir} NAME)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    set(exe test_${area}_${name})
    add_executable(${exe} ${src})
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 120
                         PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  endforeach()
endfunction()

# vk_check_tests(<root>)
# Fails the configuration when a *_test.cpp anywhere below <root> is built by
# no vk_tests call (a new folder that was never listed).
function(vk_check_tests root)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${root}/*_test.cpp)
  get_property(taken GLOBAL PROPERTY VK_TEST_SOURCES)
  foreach(src ${all})
    if(NOT src IN_LIST taken)
      message(FATAL_ERROR "Test file built by no vk_tests call: ${src}")
    endif()
  endforeach()
endfunction()
