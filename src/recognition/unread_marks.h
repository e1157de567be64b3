#pragma once
// Whether a reading of a Latin line accounts for the marks its ink shows: the English model
// reads "ayarları", "genügend" and "conexión" as "ayarlari", "gentigend" and "conexién", but
// the ink above and below the letters still tells that marks are there.
#include "capture/line_marks.h"
#include "recognition/line_reader.h"

namespace quillet {

// True when a word of `reading` has fewer or more pieces of ink above its lowercase letters
// than its characters have (a dot on i and j, one piece for most marks, one or two for a diaeresis;
// quotes and apostrophes may or may not reach above), or ink below the baseline while none of
// its characters reaches there. With `guessedMarks`, a mark the reading has is a guess (the
// English model has "é" for every mark above an e) and counts as unread.
bool hasUnreadMarks(const LineReading& reading, const LineMarks& marks, bool guessedMarks);
// The same for one word of a line.
bool hasUnreadMarks(const WordReading& word, const LineMarks& marks, bool guessedMarks);

// True when the ink shows marks a word of `reading` cannot account for: more pieces above its
// lowercase letters than its characters may have, a wide piece over plain letters, or ink below
// the baseline while none of its characters reaches there. Marks the reading has that the ink
// does not show are no disagreement here: small text's accents touch their letters.
bool leavesInkUnexplained(const LineReading& reading, const LineMarks& marks);
bool leavesInkUnexplained(const WordReading& word, const LineMarks& marks);

}  // namespace quillet
