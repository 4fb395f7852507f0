# GLANCE_SANITIZE=address gives AddressSanitizer with UndefinedBehaviorSanitizer, =thread gives ThreadSanitizer.
# The flags apply to every target of the build, so the libraries and the tests are instrumented alike.
if(GLANCE_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(GLANCE_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT GLANCE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "GLANCE_SANITIZE must be empty, 'address' or 'thread', not '${GLANCE_SANITIZE}'")
endif()
