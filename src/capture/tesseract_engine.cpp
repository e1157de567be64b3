/*
 * Reads the text in a screen image with Tesseract, using the models of the script that fits it.
 * perform() groups the installed models by script and, when several scripts are possible and
 * detection is on, reads only the widest line with each group's probe models to pick the group
 * that reads the whole image. Loaded model sets sit in a small cache that also remembers the last
 * script chosen. That cache has no lock: warmUp() and the destructor queue their work on the
 * worker, so perform() must run on that same thread.
 */
#include "capture/tesseract_engine.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <list>
#include <map>
#include <utility>

#include "capture/screen_text_image.h"
#include "capture/tessdata_languages.h"

namespace quillet {

namespace {

// Probing stops at the first script whose reading of the widest line is this confident.
constexpr float kConvincingConfidence = 80;
constexpr int kLinePadding = 12;

// A failed recognition leaves these defaults, and readsAsScript() then rejects the empty text.
struct LineReading {
    std::string text;
    float confidence = 0;  // 0..100
};

// --- text clean-up -------------------------------------------------------------------------

char32_t decodeAt(const std::string& s, std::size_t& i) {
    // Unsigned, so that bytes from 0x80 up do not compare as negative numbers.
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many continuation bytes follow. 0xD8 0xA7 has one: 0x18 shifted left
    // by 6, plus 0x27, gives U+0627.
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = c < 0x80 ? c : c < 0xE0 ? c & 0x1F : c < 0xF0 ? c & 0x0F : c & 0x07;
    ++i;
    while (extra-- > 0 && i < s.size()) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

std::u32string decode(const std::string& s) {
    std::u32string out;
    // decodeAt() moves i forward by at least one byte, so the loop needs no step of its own and
    // ends even on a sequence cut short.
    for (std::size_t i = 0; i < s.size();) out.push_back(decodeAt(s, i));
    return out;
}

std::string encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The reverse of decodeAt(): U+0627 becomes 0xC0 | 0x18 and 0x80 | 0x27, that is 0xD8
            // 0xA7.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool isHan(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FFFF);
}
bool isKana(char32_t c) { return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF); }
bool isHangul(char32_t c) {
    return (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) ||
           (c >= 0x3130 && c <= 0x318F);
}
bool isArabic(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
bool isCyrillic(char32_t c) { return c >= 0x0400 && c <= 0x052F; }
bool isLatinLetter(char32_t c) {
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented
    // letters.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}
// Characters between which CJK writing puts no space.
bool isCJKText(char32_t c) {
    // Besides the characters themselves this takes in CJK punctuation and full-width forms. Hangul
    // stays out because Korean puts spaces between words.
    return isHan(c) || isKana(c) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Removes the direction marks Tesseract adds around right-to-left runs, trailing white space
// and line breaks, and the spaces it puts between Chinese and Japanese characters.
std::string cleanLine(const std::string& raw) {
    // Works on code points, since the marks and CJK characters take several bytes each in UTF-8.
    std::u32string in = decode(raw), out;
    for (char32_t c : in)
        if (c != 0x200E && c != 0x200F && c != '\n' && c != '\r') out.push_back(c);
    std::u32string joined;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == ' ' && !joined.empty() && isCJKText(joined.back())) {
            // Looks past the whole run of spaces, which goes only when CJK text stands on both
            // sides: "中 文 A" becomes "中文 A".
            std::size_t j = i;
            while (j < out.size() && out[j] == ' ') ++j;
            if (j < out.size() && isCJKText(out[j])) {
                // The loop's own ++i then lands on the character after the spaces.
                i = j - 1;
                continue;
            }
        }
        joined.push_back(out[i]);
    }
    while (!joined.empty() && (joined.back() == ' ' || joined.back() == '\t')) joined.pop_back();
    std::size_t start = 0;
    while (start < joined.size() && joined[start] == ' ') ++start;
    // For a line of nothing but spaces, start equals the length and the result is empty.
    return encode(joined.substr(start));
}

// Whether a reading is in the script of the models that produced it.
bool readsAsScript(Script script, const std::string& text) {
    // Digits, spaces and punctuation enter none of these counts, so a reading made only of them
    // fails for every script.
    int own = 0, latin = 0, other = 0;
    for (char32_t c : decode(text)) {
        bool mine = false;
        switch (script) {
            case Script::latin: mine = isLatinLetter(c); break;
            case Script::arabic: mine = isArabic(c); break;
            case Script::cyrillic: mine = isCyrillic(c); break;
            case Script::hanSimplified:
            case Script::hanTraditional: mine = isHan(c); break;
            // Only kana counts as Japanese here, because Han characters alone could equally be
            // Chinese.
            case Script::japanese: mine = isKana(c); break;
            case Script::korean: mine = isHangul(c); break;
        }
        if (mine)
            ++own;
        else if (isLatinLetter(c))
            ++latin;
        else if (isHan(c) || isKana(c) || isHangul(c) || isArabic(c) || isCyrillic(c))
            ++other;
    }
    // One letter of another script is enough to reject a Latin reading.
    if (script == Script::latin) return own > 0 && other == 0;
    if (script == Script::japanese) return own > 0;  // Japanese mixes kana with kanji
    // Latin letters do not count against the other scripts, whose models may be loaded together
    // with English. Four Han characters beside five kana fail as Chinese, since 4 < 5.
    return own > 0 && own >= other;
}

struct ScriptGroup {
    Script script;
    std::string models;  // Tesseract language string, "ara+eng"
    std::string probe;   // model set the widest line is read with
};

}  // namespace

// --- the models, owned by the worker thread ------------------------------------------------

class TesseractEngine::Models {
  public:
    // At least one set must fit, or get() would evict the set it has just loaded before returning
    // it.
    Models(std::string directory, std::size_t capacity)
        : directory_(std::move(directory)), capacity_(std::max<std::size_t>(1, capacity)) {}

    // The loaded set, or nothing with `error` filled.
    tesseract::TessBaseAPI* get(const std::string& languages, std::string& error) {
        // The key is the exact string, so "ara+eng" and "eng+ara" would be two separate entries.
        for (auto it = order_.begin(); it != order_.end(); ++it) {
            if (it->first == languages) {
                // Moves the list node to the front as the most recently used, without touching the
                // loaded models.
                order_.splice(order_.begin(), order_, it);
                return order_.front().second.get();
            }
        }
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        // Set before Init so that Tesseract's messages while loading are discarded too.
        api->SetVariable("debug_file", "/dev/null");
        if (api->Init(directory_.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
            error = "Tesseract could not load the models \"" + languages + "\" from " +
                    directory_;
            // Nothing is cached for a failed load, so a later request tries it again.
            return nullptr;
        }
        api->SetVariable("debug_file", "/dev/null");
        // New sets enter at the front and eviction takes the back, so the least recently used set
        // goes first.
        order_.emplace_front(languages, std::move(api));
        while (order_.size() > capacity_) order_.pop_back();
        // The cache keeps ownership. The pointer holds only until a later get() evicts the set;
        // with a capacity of 1, that is the next load of a different one.
        return order_.front().second.get();
    }

    // Carries the script of one perform() over to the next, where its group is probed right after
    // Latin.
    Script lastScript = Script::latin;

  private:
    std::string directory_;
    std::size_t capacity_;
    std::list<std::pair<std::string, std::unique_ptr<tesseract::TessBaseAPI>>> order_;
};

namespace {

void setImage(tesseract::TessBaseAPI& api, const GreyImage& image) {
    // One byte per pixel, and a row stride equal to the width: the rows must follow each other
    // without padding.
    api.SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
    api.SetSourceResolution(300);
}

LineReading readLine(tesseract::TessBaseAPI& api, const GreyImage& line) {
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    setImage(api, line);
    LineReading r;
    if (api.Recognize(nullptr) != 0) return r;
    // Tesseract hands over an array the caller must free with delete[].
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    if (text) r.text = cleanLine(text.get());
    r.confidence = static_cast<float>(api.MeanTextConf());
    // Drops the image and results but keeps the models loaded for the next reading.
    api.Clear();
    return r;
}

std::vector<RecognitionObservation> readBlock(tesseract::TessBaseAPI& api,
                                              const GreyImage& image) {
    api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    setImage(api, image);
    std::vector<RecognitionObservation> lines;
    if (api.Recognize(nullptr) != 0) return lines;
    // The iterator points into the results held by api, so all reading from it happens before
    // Clear().
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            // In a do-while loop, continue jumps to the condition, so Next() still moves on to the
            // following line.
            if (it->Empty(tesseract::RIL_TEXTLINE)) continue;
            std::unique_ptr<char[]> raw(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!raw) continue;
            std::string text = cleanLine(raw.get());
            if (text.empty()) continue;
            RecognitionObservation o;
            // Tesseract's 0..100 becomes 0..1 here, so 87 is stored as 0.87.
            o.candidates.push_back({std::move(text), it->Confidence(tesseract::RIL_TEXTLINE) / 100});
            lines.push_back(std::move(o));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return lines;
}

// The installed models behind the requested identifiers (all installed ones when the request
// names none), grouped by script in the order of their first appearance.
std::vector<ScriptGroup> scriptGroups(const RecognitionRequest& request,
                                      const std::string& directory) {
    // Identifiers missing from the table are skipped; a request naming only such identifiers
    // yields no groups.
    std::vector<const TessdataLanguage*> wanted;
    if (request.recognitionLanguages.empty()) {
        for (const auto& l : tessdataLanguages()) wanted.push_back(&l);
    } else {
        for (const auto& id : request.recognitionLanguages)
            if (const auto* l = tessdataLanguage(id)) wanted.push_back(l);
    }
    const bool english = modelInstalled(directory, "eng");
    std::vector<ScriptGroup> groups;
    for (const auto* l : wanted) {
        if (!modelInstalled(directory, l->model)) continue;
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&](const ScriptGroup& s) { return s.script == l->script; });
        if (g == groups.end()) {
            groups.push_back({l->script, std::string(l->model), std::string(l->model)});
            continue;
        }
        const std::string model(l->model);
        // The added plus signs make this match whole model names. "ar-SA" and "ars-SA" both lead
        // to "ara", which is added once.
        if (("+" + g->models + "+").find("+" + model + "+") == std::string::npos)
            g->models += "+" + model;
    }
    for (auto& g : groups) {
        if (g.script == Script::latin) {
            // English alone stands for the whole Latin group while probing: a request for French
            // and German reads with "fra+deu" but probes with "eng", the set warmUp() loads.
            // Without English, the probe is the group's first installed model.
            if (english) g.probe = "eng";
        } else if (english) {
            // Lets Latin words inside the other script be read. Probe and full reading share one
            // string, so the winning probe's set can be reused from the cache.
            g.models += "+eng";
            g.probe = g.models;
        }
    }
    return groups;
}

std::string missingModelsMessage(const std::optional<std::string>& directory) {
    if (!directory)
        return "no Tesseract language data found (set TESSDATA_PREFIX or install the "
               "tesseract-ocr-eng package)";
    return "no usable Tesseract language model in " + *directory +
           ": install the tesseract-ocr-eng package";
}

}  // namespace

// --- the engine ----------------------------------------------------------------------------

TesseractEngine::TesseractEngine(BackgroundQueue& worker,
                                 std::optional<std::string> tessdataDirectory,
                                 std::size_t cachedModelSets)
    : worker_(worker), directory_(std::move(tessdataDirectory)) {
    // Without a directory models_ stays null, which warmUp(), perform() and the destructor check
    // for.
    if (directory_) models_ = std::make_shared<Models>(*directory_, cachedModelSets);
}

// Uses worker_, held by reference, so the queue must outlive the engine.
TesseractEngine::~TesseractEngine() {
    // The models go away on the thread that used them.
    if (models_) worker_.run([models = std::move(models_)]() mutable { models.reset(); });
}

std::optional<std::string> TesseractEngine::defaultDirectory() { return findTessdataDirectory(); }

void TesseractEngine::warmUp() {
    if (!models_ || !modelInstalled(*directory_, "eng")) return;
    // The task shares ownership of the models rather than capturing the engine, which may be gone
    // by the time it runs.
    worker_.run([models = models_] {
        std::string error;
        // A failure is ignored here; perform() tries the load again and reports it.
        models->get("eng", error);
    });
}

RecognitionEngine::SupportedLanguages TesseractEngine::supportedRecognitionLanguages(
    const RecognitionRequest&) {
    // Only a missing directory is an error; a directory without models gives an empty list.
    if (!directory_) return EngineError{missingModelsMessage(directory_)};
    std::vector<std::string> ids;
    for (const auto& l : tessdataLanguages())
        if (modelInstalled(*directory_, l.model)) ids.emplace_back(l.identifier);
    return ids;
}

std::optional<EngineError> TesseractEngine::perform(const RecognitionRequest& request,
                                                    const Image& image,
                                                    const ResultHandler& handler) {
    // Either an error is returned and the handler is not called, or the handler runs once, before
    // this returns.
    if (!directory_ || !models_) return EngineError{missingModelsMessage(directory_)};
    std::vector<ScriptGroup> groups = scriptGroups(request, *directory_);
    if (groups.empty()) return EngineError{missingModelsMessage(directory_)};

    const PreparedTextImage prepared = prepareTextImage(image);
    if (prepared.image.pixels.empty()) {
        handler(RecognitionResults{std::vector<RecognitionObservation>{}, std::nullopt});
        return std::nullopt;
    }

    std::string error;
    // The fallback when no probe gives a usable reading: the first group in request order.
    const ScriptGroup* chosen = &groups.front();
    if (groups.size() > 1 && request.automaticallyDetectsLanguage && !prepared.lines.empty()) {
        const TextBand widest = *std::max_element(
            prepared.lines.begin(), prepared.lines.end(),
            [](const TextBand& a, const TextBand& b) { return a.width() < b.width(); });
        const GreyImage line = bandImage(prepared.image, widest, kLinePadding, 255);
        // Latin first (it is also the cheapest), then the script of the previous image, then
        // the rest in priority order.
        std::vector<const ScriptGroup*> order;
        // Appends the matching groups not yet in the order. With Arabic, Latin and Cyrillic groups
        // and Cyrillic read last, the three passes give Latin, Cyrillic, Arabic.
        auto add = [&](auto pred) {
            for (const auto& g : groups)
                if (pred(g) && std::find(order.begin(), order.end(), &g) == order.end())
                    order.push_back(&g);
        };
        add([](const ScriptGroup& g) { return g.script == Script::latin; });
        add([&](const ScriptGroup& g) { return g.script == models_->lastScript; });
        add([](const ScriptGroup&) { return true; });
        const ScriptGroup* best = nullptr;
        // Below zero, so that even a reading with confidence 0 can win if its script fits.
        float bestConfidence = -1;
        for (const ScriptGroup* g : order) {
            auto* api = models_->get(g->probe, error);
            // A probe set that fails to load only drops out of the contest.
            if (!api) continue;
            const LineReading r = readLine(*api, line);
            if (!readsAsScript(g->script, r.text)) continue;
            if (r.confidence > bestConfidence) {
                best = g;
                bestConfidence = r.confidence;
            }
            // Latin at 85 ends the probing at once; Latin at 62, Arabic at 74 and Cyrillic at 70
            // are all tried, and Arabic wins.
            if (r.confidence >= kConvincingConfidence) break;
        }
        if (best) chosen = best;
    } else if (!request.automaticallyDetectsLanguage) {
        // Without detection every requested model reads together, in priority order.
        ScriptGroup all = groups.front();
        for (std::size_t i = 1; i < groups.size(); ++i) all.models += "+" + groups[i].models;
        // Replacing the vector's contents invalidates chosen, so it is set again.
        groups = {all};
        chosen = &groups.front();
    }

    auto* api = models_->get(chosen->models, error);
    if (!api) return EngineError{error + ": reinstall the Tesseract language packages"};
    // Recorded only once the models have loaded. After a joint reading this is the first group's
    // script.
    models_->lastScript = chosen->script;
    handler(RecognitionResults{readBlock(*api, prepared.image), std::nullopt});
    return std::nullopt;
}

}  // namespace quillet
