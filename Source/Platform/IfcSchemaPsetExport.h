#pragma once

// Symbols of the shared library are hidden unless marked with IFCSCHEMAPSET_EXPORT.
#if defined(_WIN32)
#if defined(IFCSCHEMAPSET_BUILDING)
#define IFCSCHEMAPSET_EXPORT __declspec(dllexport)
#else
#define IFCSCHEMAPSET_EXPORT __declspec(dllimport)
#endif
#else
#define IFCSCHEMAPSET_EXPORT __attribute__((visibility("default")))
#endif
