// A tiny shared library that the library-loading tests load by name.
extern "C" int qvkProbeValue() { return 42; }
