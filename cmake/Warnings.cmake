# The one place warning flags live: nimbra_set_warnings(target) on every project target.
function(nimbra_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(NIMBRA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
