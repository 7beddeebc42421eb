# Warnings and sanitizers for the project's own targets.
function(calc_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
  if(CALC_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The targets defined in dir and the directories below it.
function(calc_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    calc_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# CALC_SANITIZE instruments every target that compiles, programs and tests alike, so that no
# program links code built for a sanitizer runtime it lacks. Called once every target exists.
function(calc_sanitize_all_targets)
  string(REPLACE ";" "," sanitizers "${CALC_SANITIZE}")
  calc_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "UTILITY" AND NOT type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${target} PRIVATE
        -fsanitize=${sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
      target_link_options(${target} PRIVATE -fsanitize=${sanitizers})
    endif()
  endforeach()
endfunction()

# The engine's numbers depend on IEEE semantics with gradual underflow.
if(CMAKE_CXX_FLAGS MATCHES "fast-math")
  message(FATAL_ERROR "-ffast-math breaks the exact carrier arithmetic")
endif()
