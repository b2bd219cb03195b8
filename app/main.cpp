#include "app/AppOptions.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // A fixed threshold: buffers past it (the store's journal while a compaction runs, parsed
    // scenes) are mapped apart and go back to the system when freed. glibc's own threshold rises
    // to the largest such buffer freed, after which they come from the heap and stay with the
    // process for good: a long session grew by megabytes.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    app::AppOptions options;
    if (auto status = app::ParseOptions(argc, argv, options)) return *status;
    return app::Run(options);
}
