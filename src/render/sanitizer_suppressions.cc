// Leak checks of sanitized builds: what LeakSanitizer is not to report.
//
// fontconfig (2.14, Debian 12) leaves two small blocks unreferenced while
// it loads its configuration files on first use, so every sanitized run
// that draws text would end with a leak report that is not ours. The
// library is built without frame pointers, so its frames cannot be told
// apart by function; the whole library is named. Compiled into each
// program that uses the renderer, in sanitized builds only.

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

// Quiet about the suppressions used, so that a clean run leaves standard
// error empty, as the tests expect.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
