// A DLL that stands for one planted in the folder a program was started from.
extern "C" __declspec(dllexport) int planted_marker() { return 42; }
