// Black-box test programs are also their own movie peer relay: the host starts them
// with "--peer-relay DIR" (see peer_link.h), and then no test runs.

#include <gtest/gtest.h>

#include <cstring>

#include "blackbox/support/peer_link.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--peer-relay") == 0)
        return blackbox::RunPeerRelay(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    blackbox::OnHostSanitizerReport([](const std::string& hostStderr) {
        ADD_FAILURE() << "the host's sanitizers found a fault:\n" << hostStderr;
    });
    return RUN_ALL_TESTS();
}
