// A small DLL for the library-loading tests, found through LIBRARY_DIR.
extern "C" __declspec(dllexport) int qvkProbeAnswer() { return 42; }
