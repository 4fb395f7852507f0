# glance_set_warnings(TARGET): all the warnings we care about; errors when GLANCE_WERROR is on (CI).
function(glance_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  if(GLANCE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
