// The fuzz targets' property check. A broken property names itself on stderr before the abort, so
// that the fuzzer's record of the input comes with the line that failed.
//
// Include it after every other header: `check` is a plain macro name.
#pragma once

#include <cstdio>
#include <cstdlib>

#define check(ok)                                                                       \
    do {                                                                                \
        if (!(ok)) {                                                                    \
            std::fprintf(stderr, "check failed at %s:%d: %s\n", __FILE__, __LINE__, #ok); \
            std::abort();                                                               \
        }                                                                               \
    } while (0)
