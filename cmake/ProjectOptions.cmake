# Warnings and sanitizers for the project's own targets.
function(calc_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
  if(CALC_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(CALC_SANITIZE)
  string(REPLACE ";" "," _calc_san "${CALC_SANITIZE}")
  add_compile_options(-fsanitize=${_calc_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_calc_san})
endif()

# The engine's numbers depend on IEEE semantics with gradual underflow.
if(CMAKE_CXX_FLAGS MATCHES "fast-math")
  message(FATAL_ERROR "-ffast-math breaks the exact carrier arithmetic")
endif()

# Coverage feedback for libFuzzer reaches into the libraries under test.
if(CALC_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
