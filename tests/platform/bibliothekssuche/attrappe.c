/* A library that can be loaded under any name. */
int attrappe(void) { return 42; }
