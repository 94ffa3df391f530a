include(${CMAKE_CURRENT_LIST_DIR}/UnitySkip.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PalPrecompiledHeaders.cmake)

# A library's files are compiled together, a few to a unit, as the test executables' are: each unit
# then parses the headers its files share once.
option(PAL_UNITY "Compile each library's files in batches" ON)

# pal_unity_batches(<target> <sources>)
# Compiles <target>'s files in batches of twelve; the files listed in PAL_UNITY_SKIP compile alone.
function(pal_unity_batches target sources)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  # The compiler takes a batch's files for headers, and a class of one file with a member of a type
  # from that file's anonymous namespace for one that every includer would see differently.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    if(relative IN_LIST PAL_UNITY_SKIP)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# pal_add_library(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>] [EXCLUDE <regex>])
# One static library per subsystem folder, built from every .cpp file of that folder
# (subfolders included, files matching EXCLUDE left out). Headers are included as
# "folder/File.h" from src/.
function(pal_add_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${sources})
  if(PAL_UNITY)
    pal_unity_batches(${name} "${sources}")
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# pal_add_test(<name> [MAIN core|gui|widgets] [DEPS <targets...>] [ENV <VAR=value...>] [LABELS <labels...>]
#              [RESOURCE_LOCK <locks...>])
# One GoogleTest executable per test folder (subfolders with their own CMakeLists.txt apart);
# every TEST is its own CTest case so that ctest -j runs them in parallel. MAIN picks the Qt
# application object the tests run under (core by default; gui and widgets run on the offscreen
# platform unless ENV says otherwise).
# RESOURCE_LOCK keeps the cases apart from every other case holding the same lock: tests that move
# the shared X server's pointer or press its keys take "x11-input"; tests that look at what the shared
# display shows, and those that put windows on it without that lock, take "x11-screen".
# WINDOW_MANAGER runs discovery and every case on a private X display of its own managed by openbox
# (scripts/with-window-manager), for windows that must be placed, moved or made full screen as on a
# desktop.
# SCREENS <WIDTHxHEIGHT...> (with WINDOW_MANAGER) runs every case on a display of each of those sizes,
# once managed by openbox and once bare; the case names end in "/<size>" and "/<size>/no-wm".
# WAYLAND_SESSION runs discovery and every case in a private Wayland desktop of its own (scripts/
# test-session-wayland: a headless mutter, its screen-cast portal, PipeWire), whatever session the
# test run has, so such cases run side by side too.
function(pal_add_test name)
  cmake_parse_arguments(ARG "WINDOW_MANAGER;WAYLAND_SESSION" "MAIN" "DEPS;ENV;LABELS;RESOURCE_LOCK;SCREENS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN core)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A subfolder with a CMakeLists.txt of its own is a test executable of its own.
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(nested IN LISTS nested_lists)
    get_filename_component(nested_dir ${nested} DIRECTORY)
    set(kept)
    foreach(source IN LISTS sources)
      string(FIND "${source}" "${nested_dir}/" at)
      if(NOT at EQUAL 0)
        list(APPEND kept ${source})
      endif()
    endforeach()
    set(sources ${kept})
  endforeach()
  # Shared fixture makers are linked from their libraries (tests/support/CMakeLists.txt).
  get_property(fixtures GLOBAL PROPERTY PAL_TEST_FIXTURE_SOURCES)
  if(fixtures)
    list(REMOVE_ITEM sources ${fixtures})
  endif()
  add_executable(${name} ${sources})
  if(PAL_UNITY_TESTS)
    pal_unity_batches(${name} "${sources}")
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} pal_test_main_${ARG_MAIN} GTest::gtest GTest::gmock)
  # The cases only drive the program's code, which keeps its own optimisation: light optimisation
  # compiles them a fifth faster, and test builds are most of the build.
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    target_compile_options(${name} PRIVATE -O1)
  endif()
  set(env "PAL_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures" ${ARG_ENV})
  if(ARG_WINDOW_MANAGER)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/with-window-manager)
  elseif(ARG_WAYLAND_SESSION)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/test-session-wayland)
  endif()
  # Listing the cases starts the executable (under a private desktop for WINDOW_MANAGER tests); a busy
  # machine can take far longer than the default five seconds, which stops ctest before any case runs.
  if(NOT ARG_SCREENS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300)
    pal_test_properties(${name} ${name}_TESTS "${env}" "${ARG_LABELS}" "${ARG_RESOURCE_LOCK}")
    return()
  endif()
  foreach(screen IN LISTS ARG_SCREENS)
    foreach(manager openbox none)
      set(suffix "/${screen}")
      if(manager STREQUAL "none")
        string(APPEND suffix "/no-wm")
      endif()
      string(MAKE_C_IDENTIFIER "${name}${suffix}" list)
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 TEST_SUFFIX ${suffix} TEST_LIST ${list})
      pal_test_properties(${name} ${list} "${env};PAL_WM_SCREEN=${screen}x24;PAL_WM=${manager}" "${ARG_LABELS}"
                          "${ARG_RESOURCE_LOCK}")
    endforeach()
  endforeach()
endfunction()

# gtest_discover_tests flattens list values and drops empty ones, which shifts its PROPERTIES
# pairs (two variables in ENV, or no LABELS, lost the lock). ctest reads this file after the
# discovered tests and sets each property as one whole list.
function(pal_test_properties name list env labels locks)
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${list}_properties.cmake)
  file(WRITE ${properties_file}
    "if(${list})\n"
    "  set_tests_properties(\${${list}} PROPERTIES\n"
    "    ENVIRONMENT [==[${env}]==] LABELS [==[${labels}]==] RESOURCE_LOCK [==[${locks}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()

# pal_add_bench(<name> SOURCES <files...> DEPS <targets...>)
function(pal_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# pal_add_library_part(<name> EXCLUDE_VAR <var> FILES <stems...> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# A library of a few named files of the current folder (<stem>.cpp and <stem>.h), for a part that
# others need without the rest of the folder's library (whose dependencies may be far larger). Sets
# <var> to the regex with which the folder's pal_add_library leaves those files out (EXCLUDE).
function(pal_add_library_part name)
  cmake_parse_arguments(ARG "" "EXCLUDE_VAR" "FILES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources)
  foreach(stem IN LISTS ARG_FILES)
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.h)
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  list(JOIN ARG_FILES "|" stems)
  set(${ARG_EXCLUDE_VAR} "/(${stems})\\.(cpp|h)$" PARENT_SCOPE)
endfunction()
