# Every component compiles -Wall -Wextra clean.
function(vesk_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
