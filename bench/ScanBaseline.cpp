// vellorin-scan-baseline FILE: reads the file in 1 MB pieces and scans each with memchr
// for a byte that a workbook never holds. The time this process takes is the floor the
// converter's whole-process time is compared with: nothing can read the file faster.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellorin-scan-baseline FILE\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "vellorin-scan-baseline: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    constexpr std::size_t kPiece = 1 << 20;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    unsigned long long total = 0;
    unsigned long long found = 0;
    while (true) {
        const ssize_t got = ::read(fd, buffer.get(), kPiece);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        total += static_cast<unsigned long long>(got);
        found += std::memchr(buffer.get(), '\x01', static_cast<std::size_t>(got)) != nullptr;
    }
    ::close(fd);
    std::printf("%llu bytes, %llu pieces hold the byte\n", total, found);
    return 0;
}
