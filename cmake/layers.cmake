# arena_layer(<target> FOLDER <dir> [TOP_ONLY] [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#
# One static library per source folder. Sources are every .cpp below the folder, except
# those in sub-folders that are layers of their own (declared with their own arena_layer).
# TOP_ONLY takes only the files directly in the folder: a layer's top folder (platform/,
# framework/, game/) holds its registration function, and every sub-folder is a layer.
#
# Include isolation: the library's public include root is a folder in the build tree that
# holds a single link named after the source folder (build/include_roots/<target>/<dir>).
# A target therefore sees "<dir>/x.h" only for itself and the layers it links, and an include
# of a layer above it is a compile error rather than a convention.

set(ARENA_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
# GCC 12 at -O3 (the bench preset) reports std::string concatenations inside libstdc++ as
# overlapping copies (-Wrestrict false positives); the warning says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND ARENA_WARNINGS -Wno-restrict)
  # In a unity unit every .cpp is an included file, and GCC then reports a member function's
  # coroutine frame that holds a file-local type as if a header defined it; the warning is
  # about headers shared between files, which a unity unit is not.
  if(CMAKE_UNITY_BUILD)
    list(APPEND ARENA_WARNINGS -Wno-subobject-linkage)
  endif()
endif()

# The standard headers most of our files include, precompiled when ARENA_PRECOMPILE_HEADERS is
# on (the CI presets, which also build unity units). One header is built per build and reused by
# every library and program (arena_pch), and one with GoogleTest by every test binary
# (arena_test_pch): a precompiled header takes some 80 MB, too much to have one per target.
# Developer builds leave it off, so a missing include still shows there.
set(ARENA_PRECOMPILED_HEADERS
  <algorithm> <atomic> <chrono> <cstdint> <exception> <filesystem> <functional> <map> <memory> <mutex>
  <optional> <stdexcept> <string> <string_view> <type_traits> <unordered_map> <utility> <vector>)

function(arena_sanitize target)
  if(ARENA_SANITIZE STREQUAL "address")
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(ARENA_SANITIZE STREQUAL "thread")
    target_compile_options(${target} PUBLIC -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  endif()
endfunction()

# arena_add_pch(<target> HEADERS <headers...> [DEPS <targets...>]): a library that only builds a
# precompiled header for others to reuse, compiled as they are (warnings, sanitizers, DEPS'
# definitions), so GCC accepts it for them (-Winvalid-pch with -Werror says so when not).
function(arena_add_pch target)
  cmake_parse_arguments(P "" "" "HEADERS;DEPS" ${ARGN})
  set(anchor ${CMAKE_BINARY_DIR}/generated/${target}.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "// Anchors the precompiled header that other targets reuse.\n")
  endif()
  add_library(${target} STATIC ${anchor})
  target_link_libraries(${target} PRIVATE ${P_DEPS})
  target_compile_options(${target} PRIVATE ${ARENA_WARNINGS})
  arena_sanitize(${target})
  target_precompile_headers(${target} PRIVATE ${P_HEADERS})
endfunction()

# arena_apply_common(<target> [PCH <pch target>]): warnings as errors, the sanitizers, and (when
# on) the precompiled header of `PCH` (default arena_pch).
function(arena_apply_common target)
  cmake_parse_arguments(C "" "PCH" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${ARENA_WARNINGS})
  arena_sanitize(${target})
  if(ARENA_PRECOMPILE_HEADERS)
    if(NOT C_PCH)
      set(C_PCH arena_pch)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${C_PCH})
  endif()
endfunction()

if(ARENA_PRECOMPILE_HEADERS)
  arena_add_pch(arena_pch HEADERS ${ARENA_PRECOMPILED_HEADERS})
endif()

set_property(GLOBAL PROPERTY ARENA_LAYER_FOLDERS "")

function(arena_layer target)
  cmake_parse_arguments(L "TOP_ONLY" "FOLDER" "DEPS;PRIVATE_DEPS" ${ARGN})
  set(src_dir ${CMAKE_SOURCE_DIR}/${L_FOLDER})
  if(L_TOP_ONLY)
    file(GLOB sources CONFIGURE_DEPENDS ${src_dir}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${src_dir}/*.h)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${src_dir}/*.cpp)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${src_dir}/*.h)
  endif()
  # Leave out sub-folders that are their own layer.
  get_property(folders GLOBAL PROPERTY ARENA_LAYER_FOLDERS)
  foreach(other ${folders})
    string(FIND "${other}" "${L_FOLDER}/" pos)
    if(pos EQUAL 0)
      list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${other}/")
      list(FILTER headers EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${other}/")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ARENA_LAYER_FOLDERS ${L_FOLDER})

  set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
  get_filename_component(link_parent ${root}/${L_FOLDER} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  if(NOT EXISTS ${root}/${L_FOLDER})
    file(CREATE_LINK ${src_dir} ${root}/${L_FOLDER} SYMBOLIC)
  endif()

  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
    arena_apply_common(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${L_DEPS})
  endif()
endfunction()

# arena_program(<target> SOURCES ... DEPS ...): an executable of our own code.
function(arena_program target)
  cmake_parse_arguments(P "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${P_SOURCES})
  target_link_libraries(${target} PRIVATE ${P_DEPS})
  arena_apply_common(${target})
endfunction()
