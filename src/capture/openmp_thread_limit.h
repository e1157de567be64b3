#pragma once

namespace quillet {

// Makes the OpenMP runtime of the recognition library single-threaded. Its thread pool is sized
// when the library loads, so the limit must be in the environment before the process starts:
// when OMP_THREAD_LIMIT is not set, this sets it to 1 and re-executes the program once with the
// same arguments. Call it first thing in main(). On failure to re-execute the program simply
// continues (slower recognition, nothing else).
void ensureSingleOpenMPThread(int argc, char** argv);

}  // namespace quillet
