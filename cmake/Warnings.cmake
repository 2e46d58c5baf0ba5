# Project warnings for our own targets (generated code gets none of these).
function(talvik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
