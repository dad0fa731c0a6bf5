// make-sample-data ROOT: writes a minimal client data root; --local-run DIR BASE_URL [GAME]: the
// bundle, web and data folders of an unattended local run (GAME, "host:port", in the server list).
#include <cstdio>
#include <string>

#include "client/logic/world/logic_modules.h"
#include "engine/skeletal/skeletal_class_registry.h"
#include "tools/sample-data/sample_data.h"

int main(int argc, char** argv) {
    // The engine classes the written files name, creatable as the client's wiring makes them.
    SRegisterSkeletalClasses();
    // The logic layer's tables, through the table the client's wiring fills.
    SLogicWorldLinks links;
    SFillLogicWorldLinks(links);
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--local-run") {
        if (!SWriteSampleLocalRun(argv[2], argv[3], *links.pCfgCreators, argc == 5 ? argv[4] : nullptr)) {
            std::fprintf(stderr, "make-sample-data: cannot write the local run folder\n");
            return 1;
        }
        return 0;
    }
    // An option it does not know (--help among them) is no folder to write into.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: make-sample-data ROOT | make-sample-data --local-run DIR BASE_URL [GAME_HOST:PORT]\n");
        return 2;
    }
    if (!SWriteSampleDataRoot(argv[1], *links.pCfgCreators)) {
        std::fprintf(stderr, "make-sample-data: cannot write the data root\n");
        return 1;
    }
    return 0;
}
