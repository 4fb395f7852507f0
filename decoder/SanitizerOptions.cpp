// In builds with a sanitizer, the decoder programs let a crash end them by its signal, as it does in
// other builds (the parent names the signal to the user), and report an allocation too large for the
// sanitizer's allocator as a failed one, as glibc's allocator does. No address-space limit can apply
// to them (the shadow memory takes it all): instead no single block may exceed 2 GiB, so that a
// damaged file that asks for a huge picture fails at once, as it does under the limit. Their output
// goes nowhere anyway.

extern "C" {

[[gnu::used, gnu::visibility("default")]] const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
           "allocator_may_return_null=1:max_allocation_size_mb=2048:detect_leaks=0";
}

[[gnu::used, gnu::visibility("default")]] const char* __tsan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
           "allocator_may_return_null=1:max_allocation_size_mb=2048";
}

[[gnu::used, gnu::visibility("default")]] const char* __ubsan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}
}
