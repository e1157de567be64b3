#include "capture/openmp_thread_limit.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quillet {

void ensureSingleOpenMPThread(int argc, char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT") != nullptr) return;
    if (setenv("OMP_THREAD_LIMIT", "1", 1) != 0) return;
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    // The variable is now set, so the new image returns above and cannot loop.
    execv("/proc/self/exe", args.data());
    // Still here: exec failed. Go on with the variable set for any child processes.
}

}  // namespace quillet
