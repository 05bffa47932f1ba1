# Warnings are errors on our own code; third-party code is compiled without them.
function(valtora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-gnu-zero-variadic-macro-arguments)
endfunction()
