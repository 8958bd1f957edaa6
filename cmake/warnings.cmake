# Every component compiles -Wall -Wextra clean.
function(vesk_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # Clang checks the locking annotations of vesk/core/thread_annotations.h; a broken one fails the build
  # (the fuzzers' build is a clang one).
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wthread-safety -Werror=thread-safety)
  endif()
endfunction()
