#pragma once

// GLANCE_SANITIZER_BUILD is defined in builds with AddressSanitizer or ThreadSanitizer. Their shadow
// memory takes the whole address space and their allocator cannot be replaced, so the decoder process
// then runs without a memory limit and with the C library's allocation functions.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GLANCE_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GLANCE_SANITIZER_BUILD 1
#endif
#endif
