/*
 * Pins malloc's mmap threshold at 128 KiB, which turns off its dynamic adjustment.
 */
#include "capture/heap_settings.h"

#include <malloc.h>

namespace quillet {

namespace {
constexpr int kMmapThreshold = 128 * 1024;
}  // namespace

void useRecognitionHeapSettings() { mallopt(M_MMAP_THRESHOLD, kMmapThreshold); }

}  // namespace quillet
