# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

# The start-up frame's runtime::runProgram (startup/startup.h) by its mangled name, the one place
# that the page's exceptions may be caught besides its entry: startup/CMakeLists.txt checks that
# the frame's library defines this symbol, so a rename fails the build instead of every run's end.
set(kestrel_run_program_symbol _ZN7runtime10runProgramEv)

# One place for the language standard, the warnings and the sanitizers of every target.
function(kestrel_set_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
  # Nothing reads errno after a math function, so lrint can be the one instruction it is.
  target_compile_options(${target} PRIVATE -fno-math-errno)
  # Emscripten leaves C++ exceptions off unless asked; every end of a run throws one, and only the
  # start-up frame catches it. Its exceptions are JavaScript's (wasm's own do not go with
  # Asyncify here): a function that may catch or clean up calls through JavaScript, which made
  # the triangle stage 100 times slower than natively (every procedure frame cleans up). So only
  # the start-up frame catches, and the frames between skip their clean-ups at the end of a run:
  # the procedure depth, all they undo, is the run's and is reset with it. Link-time optimisation
  # inlines the start-up frame into the page's entry, kestrel_run, which then holds the catch.
  # The page's build for browsers that suspend WebAssembly themselves (KESTREL_WEB_SUSPENDING) has
  # no Asyncify, so it takes wasm's own exceptions: no call goes through JavaScript for them, and
  # a wait can suspend through the catch.
  if(EMSCRIPTEN AND KESTREL_WEB_SUSPENDING)
    target_compile_options(${target} PRIVATE -fwasm-exceptions)
    target_link_options(${target} PRIVATE -fwasm-exceptions)
  elseif(EMSCRIPTEN)
    set(catching -sEXCEPTION_CATCHING_ALLOWED=[${kestrel_run_program_symbol},kestrel_run])
    target_compile_options(${target} PRIVATE ${catching})
    target_link_options(${target} PRIVATE ${catching})
  endif()
  # A fuzzing tree builds every target with the sanitizers and libFuzzer's coverage, so that each
  # executable in it links the runtimes its objects need (the fuzz targets add libFuzzer itself).
  if(KESTREL_BUILD_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(KESTREL_SANITIZE OR KESTREL_BUILD_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                                             -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all)
    # The sanitizers' instrumentation makes g++ see uninitialised reads in <regex> that are not there.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endif()
  endif()
endfunction()
