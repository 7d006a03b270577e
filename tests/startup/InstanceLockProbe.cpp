// instance_lock_probe NAME [--spawn-child]
// Tries the instance lock NAME in the application-data folder and says "taken",
// "refused" or "unavailable: <reason>" on one line. A taker holds the lock until it is
// killed; with --spawn-child it first starts a long sleep and says "child <pid>".

#include "InstanceLock.h"

#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    vellorin::InstanceLock lock(QString::fromLocal8Bit(argv[1]));
    switch (lock.State()) {
    case vellorin::InstanceLock::Status::HeldByAnotherProcess:
        std::puts("refused");
        return 3;
    case vellorin::InstanceLock::Status::Unavailable:
        std::printf("unavailable: %s\n", lock.ErrorString().toLocal8Bit().constData());
        return 4;
    case vellorin::InstanceLock::Status::Held:
        break;
    }
    if (argc > 2 && std::strcmp(argv[2], "--spawn-child") == 0) {
        char sleepPath[] = "/bin/sleep";
        char seconds[] = "60";
        char* childArgs[] = {sleepPath, seconds, nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, sleepPath, nullptr, nullptr, childArgs, environ) != 0)
            return 5;
        std::printf("child %d\n", int(child));
    }
    std::puts("taken");
    std::fflush(stdout);
    for (;;)
        pause();
}
