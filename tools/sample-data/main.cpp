// make-sample-data ROOT: writes a minimal client data root.
#include <cstdio>

#include "tools/sample-data/sample_data.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample-data ROOT\n");
        return 2;
    }
    if (!SWriteSampleDataRoot(argv[1])) {
        std::fprintf(stderr, "make-sample-data: cannot write the data root\n");
        return 1;
    }
    return 0;
}
