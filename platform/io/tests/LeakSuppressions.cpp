// The HEVC encoder behind HEIC keeps a few process-wide allocations until exit; they are the
// library's, not a leak of ours.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libx265\n";
}
