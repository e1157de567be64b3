#pragma once

namespace quillet {

// Heap settings for a process that recognises text, made before any thread starts. A fixed
// mmap threshold keeps large blocks (the frozen screen pictures, the recognition's line buffers
// and model files while they load) in mappings of their own that go back to the system when
// freed: glibc's adaptive threshold would move them into the heap after the first ones are
// freed, and the resident size would climb by tens of megabytes.
void useRecognitionHeapSettings();

}  // namespace quillet
