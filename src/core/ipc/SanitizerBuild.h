#pragma once

// T7_HOST_SANITIZED is defined in AddressSanitizer builds (gcc and clang name it apart), whose
// helpers treat their stderr, their address space and their confinement differently.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define T7_HOST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define T7_HOST_SANITIZED 1
#endif
