// The engine's log sink.
#include "engine/core/graphic_log.h"

#include <atomic>

namespace {
// Keeps one shared output pointer, null until set; its release store and acquire load let a reader
// on another thread see everything written to the object before it was set.
std::atomic<SOutput*> s_pGraphicLog{nullptr};
}  // namespace

SOutput* SGetGraphicLog() { return s_pGraphicLog.load(std::memory_order_acquire); }
void SSetGraphicLog(SOutput* log) { s_pGraphicLog.store(log, std::memory_order_release); }
