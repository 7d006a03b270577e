// peak-memory-probe PROGRAM ARGS...: runs PROGRAM with its output and errors going nowhere
// and prints "STATUS PEAK_KB": its exit status (-1 when a signal ended it) and its peak
// resident memory. A child forked from a large process starts its account of memory at the
// size of that process; forked from this small one, the account is the program's own.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak-memory-probe PROGRAM ARGS...\n");
        return 2;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int nowhere = ::open("/dev/null", O_WRONLY);
        ::dup2(nowhere, STDOUT_FILENO);
        ::dup2(nowhere, STDERR_FILENO);
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) {
        return 1;
    }
    std::printf("%d %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss);
    return 0;
}
