// Prints the join code of an IPv4 address and a port, with the game's own
// codec: the co-op end-to-end test points the joining game at 127.0.0.1.
#include <cstdio>
#include <exception>
#include <string>

#include "net/codec_xor.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <ipv4> <port>\n", argv[0]);
        return 2;
    }
    try {
        std::printf("%s\n", mirelune::CodecXOR::encode(argv[1], std::stoi(argv[2])).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
