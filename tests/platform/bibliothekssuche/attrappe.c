/* A library that can be loaded under any name, and that asks for others with its own library path. */
#include <dlfcn.h>

int attrappe(void) { return 42; }

void* attrappeOeffnen(const char* name) { return dlopen(name, RTLD_LAZY); }
