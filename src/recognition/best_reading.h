#pragma once
// The choice of a line's reading among those read: the most confident one in its own model's
// script, with the lead of the script most lines chose.
#include <optional>
#include <string>
#include <vector>

#include "recognition/line_choice.h"
#include "recognition/reading_rounds.h"

namespace quillet::choice {

struct Pick {
    const ScriptModels* script = nullptr;
    LineReading reading;
    ModelSet models;
    bool valid() const { return script != nullptr; }
};

// The columns an East Asian character takes in the crop: the median over the words of two East
// Asian characters or more that the East Asian models read in their own script (their readings
// of other scripts' lines are other letters or nonsense of no telling width); 0 without any.
double eastAsianColumns(const Readings& readings, std::size_t lines,
                        const std::vector<ScriptModels>& scripts);

// The most confident reading of the line that is in its own model's script; the scripts of
// `lead`'s family get kMajorityLead on top. With `alone`, the readings of the scripts' own models
// alone count too. A Latin reading with a word far wider than the Latin word beside it (see
// hasWideLatinWord) counts only where no other reading does; one with a word nearly as wide as
// the crop's East Asian characters (`eastAsianWidth` columns each) yields to a fairly sure East
// Asian reading (kSureWord), but not to other scripts' readings or unsure East Asian ones: those
// make no more sense of the line, and the Korean words of a Latin line are read again later.
Pick best(const Readings& readings, std::size_t line, const std::vector<ScriptModels>& scripts,
          const std::vector<std::string>& latinLanguages, std::optional<int> lead,
          bool alone = false, double eastAsianWidth = 0);

}  // namespace quillet::choice
