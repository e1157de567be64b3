#pragma once
// The choice of script, model set and language for each line of a crop.
//
// Every line is first read with the first guess (the previous capture's script): a line that
// reads well and in that script is kept. Only the doubtful lines are read with every other
// script's models, in one parallel round, and each takes the most confident reading that is in
// its own model's script, the script most lines chose having a small lead; where most lines are
// in a script unlike Latin, its models alone read again the lines that came out as unsure
// Latin. Chinese lines are then told Traditional or Simplified for the whole crop, words of the
// script's own model alone replace foreign words English beside it read, Latin words inside
// other scripts' lines are taken from the English reading where it is clearly surer, Korean
// words the models read as foreign nonsense are read again on their own, and Latin lines get the
// accented language their function words (or, without any, the most doubtful lines) point to,
// unless a line's own readings name another.
// Last, characters that are a window border at the crop's edge and specks are dropped, and
// file-name endings are put in small letters (see withSmallEnding).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "capture/cancellation.h"
#include "capture/line_marks.h"
#include "recognition/line_reader.h"
#include "recognition/script.h"

namespace quillet {

struct ScriptModels {
    Script script;
    // The script's model, with English beside it ("rus+eng") unless it has Latin letters of
    // its own ("chi_sim"); Latin: "eng".
    ModelSet probe;
};

struct RecognitionPlan {
    // Installed scripts in priority order, each once.
    std::vector<ScriptModels> scripts;
    // Installed accented Latin models in priority order ("fra", "deu", ...).
    std::vector<std::string> latinLanguages;
    // Read first; a guess only (the choice does not depend on it beyond the work it saves).
    Script firstGuess = Script::latin;
};

struct ChosenLine {
    std::string text;
    Script script = Script::latin;
    ModelSet models;
    float confidence = 0;  // 0..100
    friend bool operator==(const ChosenLine&, const ChosenLine&) = default;
};

// The lines of a crop as the reader holds them.
struct CropLines {
    std::size_t count = 0;
    int width = 0;  // of the crop, in the columns words are placed in
    // Lines the crop's top or bottom edge may have cut (see possiblyCut); empty when none.
    std::vector<bool> atEdge;
    // The marks of each line's ink (see findLineMarks); nothing for a line, or no list, where
    // they are not known.
    std::vector<std::optional<LineMarks>> marks;
};

// Chooses and reads the lines of a crop. Lines with nothing worth delivering (specks, lines
// cut by the edge that no model reads with any confidence) are left out. Returns nothing once
// `cancellation` is raised (it is checked between rounds).
std::vector<ChosenLine> chooseLines(LineReader& reader, const CropLines& crop,
                                    const RecognitionPlan& plan,
                                    const CancellationToken& cancellation = {});

// The script most of the chosen lines are in (the first guess for the next capture); Latin
// without lines.
Script mainScript(const std::vector<ChosenLine>& lines);

}  // namespace quillet
