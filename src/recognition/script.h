#pragma once

namespace quillet {

// The writing systems the recognition models are grouped by. Chinese comes in two, since its
// two models read different character forms; Japanese is told from Chinese by its kana.
enum class Script { latin, arabic, cyrillic, hanSimplified, hanTraditional, japanese, korean };

inline bool isHan(Script s) { return s == Script::hanSimplified || s == Script::hanTraditional; }

}  // namespace quillet
