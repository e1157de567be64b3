#include "adapters/tesseract/tesseract_engine.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <utility>

#include "capture/latin_language_hint.h"
#include "capture/screen_text_image.h"
#include "capture/tessdata_languages.h"

namespace quillet {

namespace {

// Confidences (0..100) that decide the script and language of an image.
constexpr float kConvincingLine = 85;  // a line reading this good ends the probing
constexpr float kConvincingWord = 90;  // every word at least this good: English was right
constexpr float kRereadMargin = 5;     // a second reading of a line must be this much better
constexpr float kHanLead = 10;         // a later Chinese model must read the block this much better
constexpr float kLatinWithFunctionWords = 65;  // a Latin reading this good with function words
// A good Latin reading that another script's probe (its own model beside English) also reads
// as Latin, at least this well, ends the probing: the remaining scripts would not win it.
// Weaker readings go on, since English reads the Latin words inside Chinese lines this well.
constexpr float kLatinConfirmed = 78;
constexpr std::size_t kLikelyLatinModels = 2;  // accented models tried when words hint at them
constexpr int kLinePadding = 12;

struct LineReading {
    std::string text;
    float confidence = 0;  // 0..100
};

// --- text clean-up -------------------------------------------------------------------------

char32_t decodeAt(const std::string& s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = c < 0x80 ? c : c < 0xE0 ? c & 0x1F : c < 0xF0 ? c & 0x0F : c & 0x07;
    ++i;
    while (extra-- > 0 && i < s.size())
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

std::u32string decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) out.push_back(decodeAt(s, i));
    return out;
}

std::string encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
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
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}
// Characters between which CJK writing puts no space.
bool isCJKText(char32_t c) {
    return isHan(c) || isKana(c) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Removes the direction marks Tesseract adds around right-to-left runs, trailing white space
// and line breaks, and the spaces it puts between Chinese and Japanese characters.
std::string cleanLine(const std::string& raw) {
    std::u32string in = decode(raw), out;
    for (char32_t c : in)
        if (c != 0x200E && c != 0x200F && c != '\n' && c != '\r') out.push_back(c);
    std::u32string joined;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == ' ' && !joined.empty() && isCJKText(joined.back())) {
            std::size_t j = i;
            while (j < out.size() && out[j] == ' ') ++j;
            if (j < out.size() && isCJKText(out[j])) {
                i = j - 1;
                continue;
            }
        }
        joined.push_back(out[i]);
    }
    while (!joined.empty() && (joined.back() == ' ' || joined.back() == '\t')) joined.pop_back();
    std::size_t start = 0;
    while (start < joined.size() && joined[start] == ' ') ++start;
    return encode(joined.substr(start));
}

// Whether a reading is in the script of the models that produced it. Lines of other scripts
// may hold Latin words, but most of such a line must be in its own script; a Chinese, Japanese
// or Korean character counts as two Latin letters, being about as wide.
bool readsAsScript(Script script, const std::string& text) {
    int own = 0, latin = 0, other = 0;
    for (char32_t c : decode(text)) {
        bool mine = false;
        switch (script) {
            case Script::latin:
                mine = isLatinLetter(c);
                break;
            case Script::arabic:
                mine = isArabic(c);
                break;
            case Script::cyrillic:
                mine = isCyrillic(c);
                break;
            case Script::hanSimplified:
            case Script::hanTraditional:
                mine = isHan(c);
                break;
            case Script::japanese:
                mine = isKana(c) || isHan(c);
                break;
            case Script::korean:
                mine = isHangul(c);
                break;
        }
        if (mine)
            ++own;
        else if (isLatinLetter(c))
            ++latin;
        else if (isHan(c) || isKana(c) || isHangul(c) || isArabic(c) || isCyrillic(c))
            ++other;
    }
    if (script == Script::latin) return own > 0 && other == 0;
    if (script == Script::japanese) {
        // Japanese is told from Chinese by its kana.
        const auto chars = decode(text);
        if (std::none_of(chars.begin(), chars.end(), isKana)) return false;
    }
    const bool wide = script != Script::arabic && script != Script::cyrillic;
    const int weight = own * (wide ? 2 : 1);
    return own > 0 && own >= other && weight * 2 >= latin;
}

struct ScriptGroup {
    Script script;
    std::string models;  // Tesseract language string, "ara+eng"
    std::string probe;   // model set the widest line is read with
};

struct BlockReading {
    std::vector<RecognitionObservation> lines;
    std::vector<std::pair<int, int>> rows;  // top and bottom (exclusive) of each line
    float confidenceSum = 0;                // of the lines, 0..100 each
    float minWordConfidence = 100;          // 0..100 over all words; 100 without words
    // The line that holds the least confident word, in image rows.
    int worstTop = 0;
    int worstBottom = 0;
};

// The reading chosen for an image: the script and its model set, and the reading itself when
// choosing already produced it.
struct Choice {
    Script script = Script::latin;
    std::string models;
    std::optional<BlockReading> block;
};

void setImage(tesseract::TessBaseAPI& api, const GreyImage& image) {
    api.SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
    api.SetSourceResolution(300);
}

LineReading readLine(tesseract::TessBaseAPI& api, const GreyImage& line) {
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    setImage(api, line);
    LineReading r;
    if (api.Recognize(nullptr) == 0) {
        std::unique_ptr<char[]> text(api.GetUTF8Text());
        if (text) r.text = cleanLine(text.get());
        r.confidence = static_cast<float>(api.MeanTextConf());
    }
    api.Clear();
    return r;
}

BlockReading readBlock(tesseract::TessBaseAPI& api, const GreyImage& image) {
    api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    setImage(api, image);
    BlockReading block;
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        return block;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    float lineWorstWord = 100;
    int lineTop = 0, lineBottom = 0;
    bool inLine = false;
    auto endLine = [&] {
        if (inLine && lineWorstWord < block.minWordConfidence) {
            block.minWordConfidence = lineWorstWord;
            block.worstTop = lineTop;
            block.worstBottom = lineBottom;
        }
        inLine = false;
    };
    if (it) {
        do {
            if (it->Empty(tesseract::RIL_WORD)) continue;
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                endLine();
                std::unique_ptr<char[]> raw(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                std::string text = raw ? cleanLine(raw.get()) : std::string();
                int left = 0, right = 0;
                it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &lineTop, &right, &lineBottom);
                lineWorstWord = 100;
                inLine = true;
                if (!text.empty()) {
                    RecognitionObservation o;
                    o.candidates.push_back(
                        {std::move(text), it->Confidence(tesseract::RIL_TEXTLINE) / 100});
                    block.confidenceSum += it->Confidence(tesseract::RIL_TEXTLINE);
                    block.lines.push_back(std::move(o));
                    block.rows.emplace_back(lineTop, lineBottom);
                }
            }
            lineWorstWord = std::min(lineWorstWord, it->Confidence(tesseract::RIL_WORD));
        } while (it->Next(tesseract::RIL_WORD));
        endLine();
    }
    api.Clear();
    return block;
}

float meanLineConfidence(const BlockReading& b) {
    return b.lines.empty() ? 0 : b.confidenceSum / static_cast<float>(b.lines.size());
}

std::vector<std::string> split(const std::string& models) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < models.size()) {
        const std::size_t plus = std::min(models.find('+', start), models.size());
        if (plus > start) out.push_back(models.substr(start, plus - start));
        start = plus + 1;
    }
    return out;
}

bool isHanScript(Script s) { return s == Script::hanSimplified || s == Script::hanTraditional; }

// Arabic letters have tall ascenders and deep descenders: for the same band height its
// x-height is smaller than Latin text's, so it is scaled further.
double scriptScale(Script s) { return s == Script::arabic ? 2.0 : 1.0; }

}  // namespace

// --- the models, owned by the worker thread ------------------------------------------------

class TesseractEngine::Models {
  public:
    Models(std::string directory, std::size_t megabytes)
        : directory_(std::move(directory)), budget_(megabytes) {}

    // The loaded set, or nothing with `error` filled.
    tesseract::TessBaseAPI* get(const std::string& languages, std::string& error) {
        for (auto it = order_.begin(); it != order_.end(); ++it) {
            if (it->first == languages) {
                order_.splice(order_.begin(), order_, it);
                return order_.front().second.get();
            }
        }
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        api->SetVariable("debug_file", "/dev/null");
        if (api->Init(directory_.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
            error = "Tesseract could not load the models \"" + languages + "\" from " + directory_;
            return nullptr;
        }
        order_.emplace_front(languages, std::move(api));
        // Least recently used sets go first, never the one just loaded.
        auto footprint = [this] {
            std::size_t total = 0;
            for (const auto& [name, api] : order_)
                for (const auto& m : split(name)) total += modelMegabytes(m);
            return total;
        };
        bool evicted = false;
        while (order_.size() > 1 && footprint() > budget_) {
            order_.pop_back();
            evicted = true;
        }
        // Give the freed model memory back to the system rather than keep it in the heap.
        if (evicted) malloc_trim(0);
        return order_.front().second.get();
    }

    Choice choose(const std::vector<ScriptGroup>& groups, const PreparedTextImage& prepared,
                  std::string& error);
    void chosen(Script script) { lastScript_ = script; }
    // The token of the request being performed, checked between probes and lines.
    void performing(CancellationToken token) { cancellation_ = std::move(token); }
    bool cancelled() const { return cancellation_.cancelled(); }

    // With English beside a script's model, English sometimes takes words or a whole line of
    // that script and reads them as Latin nonsense. Doubtful lines are read again with the
    // script's own model alone, and that reading is kept when it is clearly more confident.
    void rereadForeignLines(const Choice& choice, const GreyImage& image, BlockReading& block) {
        const std::vector<std::string> models = split(choice.models);
        if (models.size() < 2) return;
        std::string error;
        for (std::size_t i = 0; i < block.lines.size() && i < block.rows.size(); ++i) {
            if (cancelled()) return;
            auto& candidate = block.lines[i].candidates.front();
            if (candidate.confidence * 100 >= kConvincingLine) continue;
            const TextBand band{block.rows[i].first, block.rows[i].second, 0, image.width};
            if (band.height() <= 0) continue;
            auto* own = get(models.front(), error);
            if (!own) return;
            const LineReading r = readLine(*own, bandImage(image, band, kLinePadding, 255));
            if (readsAsScript(choice.script, r.text) &&
                r.confidence > candidate.confidence * 100 + kRereadMargin)
                candidate = {r.text, r.confidence / 100};
        }
    }

  private:
    const ScriptGroup* chooseScript(const std::vector<ScriptGroup>& groups, const GreyImage& widest,
                                    std::string& error);
    Choice chooseLatin(const ScriptGroup& latin, const PreparedTextImage& prepared,
                       std::string& error);

    std::string directory_;
    std::size_t budget_;
    std::list<std::pair<std::string, std::unique_ptr<tesseract::TessBaseAPI>>> order_;
    Script lastScript_ = Script::latin;
    CancellationToken cancellation_;
};

Choice TesseractEngine::Models::choose(const std::vector<ScriptGroup>& groups,
                                       const PreparedTextImage& prepared, std::string& error) {
    const ScriptGroup* latin = nullptr;
    for (const auto& g : groups)
        if (g.script == Script::latin) latin = &g;
    if (groups.size() == 1 && !latin) return {groups.front().script, groups.front().models, {}};
    if (prepared.lines.empty()) {
        // Nothing that looks like ink: one plain reading with the first set.
        return {groups.front().script, latin ? latin->probe : groups.front().models, {}};
    }
    const ScriptGroup* best = latin;
    if (groups.size() > 1) {
        const TextBand widestBand = *std::max_element(
            prepared.lines.begin(), prepared.lines.end(),
            [](const TextBand& a, const TextBand& b) { return a.width() < b.width(); });
        const GreyImage widest = bandImage(prepared.image, widestBand, kLinePadding, 255);
        best = chooseScript(groups, widest, error);
    }
    if (!best) return {groups.front().script, groups.front().models, {}};
    if (best->script == Script::latin) return chooseLatin(*best, prepared, error);
    if (isHanScript(best->script)) {
        // Each Chinese model reads much of the other's text well, and the widest line is
        // often the one with Latin words: let both read the whole block, in priority order.
        std::optional<Choice> han;
        float hanConfidence = -1;
        for (const auto& g : groups) {
            if (!isHanScript(g.script) || cancelled()) continue;
            auto* api = get(g.models, error);
            if (!api) continue;
            BlockReading block = readBlock(*api, prepared.image);
            const float confidence = meanLineConfidence(block);
            // Either model reads the other's glyphs with a good confidence; only a clear lead
            // overrules the priority order.
            if (!han || confidence > hanConfidence + kHanLead) {
                hanConfidence = confidence;
                han = Choice{g.script, g.models, std::move(block)};
            }
        }
        if (han) return *han;
    }
    return {best->script, best->models, {}};
}

const ScriptGroup* TesseractEngine::Models::chooseScript(const std::vector<ScriptGroup>& groups,
                                                         const GreyImage& widest,
                                                         std::string& error) {
    // The previous image's script first (captures come in runs), then Latin, the cheapest,
    // then the others in priority order.
    std::vector<const ScriptGroup*> order;
    auto add = [&order](const ScriptGroup& g) {
        if (std::find(order.begin(), order.end(), &g) == order.end()) order.push_back(&g);
    };
    for (const auto& g : groups)
        if (g.script == lastScript_) add(g);
    for (const auto& g : groups)
        if (g.script == Script::latin) add(g);
    for (const auto& g : groups) add(g);

    const ScriptGroup* best = nullptr;
    float bestConfidence = -1;
    for (const ScriptGroup* g : order) {
        if (cancelled()) return nullptr;
        auto* api = get(g->probe, error);
        if (!api) continue;
        const LineReading r = readLine(*api, widest);
        const bool own = readsAsScript(g->script, r.text);
        if (!own) {
            if (best && best->script == Script::latin && bestConfidence >= kLatinConfirmed &&
                r.confidence >= kLatinConfirmed && readsAsScript(Script::latin, r.text))
                break;
            continue;
        }
        if (r.confidence > bestConfidence) {
            best = g;
            bestConfidence = r.confidence;
        }
        if (r.confidence >= kConvincingLine) break;
        // Accented Latin text reads less well with English, yet keeps its function words.
        if (g->script == Script::latin && r.confidence >= kLatinWithFunctionWords &&
            !likelyLatinModels(r.text, split(g->models + "+eng")).empty())
            break;
    }
    return best;
}

Choice TesseractEngine::Models::chooseLatin(const ScriptGroup& latin,
                                            const PreparedTextImage& prepared, std::string& error) {
    auto* probe = get(latin.probe, error);
    if (!probe) return {Script::latin, latin.models, {}};
    BlockReading block = readBlock(*probe, prepared.image);
    const std::vector<std::string> models = split(latin.models);
    if (models.size() == 1 || block.minWordConfidence >= kConvincingWord)
        return Choice{Script::latin, latin.probe, std::move(block)};

    // Some word is doubtful: an accented language may read it better. Compare the Latin models
    // on the line of the least confident word.
    const TextBand worst{block.worstTop, block.worstBottom, 0, prepared.image.width};
    if (worst.height() <= 0) return Choice{Script::latin, latin.probe, std::move(block)};
    const GreyImage line = bandImage(prepared.image, worst, kLinePadding, 255);
    // The function words of the English reading name the likely languages; without any,
    // every Latin model has a go.
    std::string text;
    for (const auto& l : block.lines) text += l.candidates.front().string + "\n";
    std::vector<std::string> others;
    for (const auto& m : models)
        if (m != latin.probe) others.push_back(m);
    std::vector<std::string> order = likelyLatinModels(text, others);
    if (order.size() > kLikelyLatinModels) order.resize(kLikelyLatinModels);
    if (order.empty()) order = others;
    std::string best = latin.probe;
    float bestConfidence = readLine(*probe, line).confidence;
    for (const auto& m : order) {
        if (cancelled()) break;
        auto* api = get(m, error);
        if (!api) continue;
        const LineReading r = readLine(*api, line);
        if (r.confidence > bestConfidence) {
            best = m;
            bestConfidence = r.confidence;
        }
    }
    if (best == latin.probe) return Choice{Script::latin, latin.probe, std::move(block)};
    return Choice{Script::latin, best, {}};
}

namespace {

// The installed models behind the requested identifiers (all installed ones when the request
// names none), grouped by script in the order of their first appearance.
std::vector<ScriptGroup> scriptGroups(const RecognitionRequest& request,
                                      const std::string& directory) {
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
        if (("+" + g->models + "+").find("+" + model + "+") == std::string::npos)
            g->models += "+" + model;
    }
    for (auto& g : groups) {
        if (g.script == Script::latin) {
            if (english) g.probe = "eng";
        } else if (english) {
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
                                 std::size_t modelMegabytes)
    : worker_(worker), directory_(std::move(tessdataDirectory)) {
    if (directory_) models_ = std::make_shared<Models>(*directory_, modelMegabytes);
}

TesseractEngine::~TesseractEngine() {
    // The models go away on the thread that used them.
    if (models_) worker_.run([models = std::move(models_)]() mutable { models.reset(); });
}

std::optional<std::string> TesseractEngine::defaultDirectory() { return findTessdataDirectory(); }

void TesseractEngine::warmUp() {
    if (!models_ || !modelInstalled(*directory_, "eng")) return;
    worker_.run([models = models_] {
        std::string error;
        models->get("eng", error);
    });
}

RecognitionEngine::SupportedLanguages TesseractEngine::supportedRecognitionLanguages(
    const RecognitionRequest&) {
    if (!directory_) return EngineError{missingModelsMessage(directory_)};
    std::vector<std::string> ids;
    for (const auto& l : tessdataLanguages())
        if (modelInstalled(*directory_, l.model)) ids.emplace_back(l.identifier);
    return ids;
}

std::optional<EngineError> TesseractEngine::perform(const RecognitionRequest& request,
                                                    const Image& image,
                                                    const ResultHandler& handler) {
    if (!directory_ || !models_) return EngineError{missingModelsMessage(directory_)};
    std::vector<ScriptGroup> groups = scriptGroups(request, *directory_);
    if (groups.empty()) return EngineError{missingModelsMessage(directory_)};
    // Without automatic detection the highest-priority script's models read alone.
    if (!request.automaticallyDetectsLanguage) groups.erase(groups.begin() + 1, groups.end());

    PreparedTextImage prepared = prepareTextImage(image);
    if (prepared.image.pixels.empty()) {
        handler(RecognitionResults{std::vector<RecognitionObservation>{}, std::nullopt});
        return std::nullopt;
    }
    std::string error;
    models_->performing(request.cancellation);
    Choice choice = models_->choose(groups, prepared, error);
    if (request.cancellation.cancelled()) return std::nullopt;
    if (!choice.block && scriptScale(choice.script) != 1) {
        TextImageOptions options;
        options.targetXHeight *= scriptScale(choice.script);
        prepared = prepareTextImage(image, options);
    }
    if (choice.block) {
        models_->chosen(choice.script);
        if (choice.script != Script::latin)
            models_->rereadForeignLines(choice, prepared.image, *choice.block);
        if (request.cancellation.cancelled()) return std::nullopt;
        handler(RecognitionResults{std::move(choice.block->lines), std::nullopt});
        return std::nullopt;
    }
    auto* api = choice.models.empty() ? nullptr : models_->get(choice.models, error);
    if (!api) {
        if (error.empty()) error = missingModelsMessage(directory_);
        return EngineError{error + ": reinstall the Tesseract language packages"};
    }
    models_->chosen(choice.script);
    BlockReading block = readBlock(*api, prepared.image);
    if (choice.script != Script::latin) models_->rereadForeignLines(choice, prepared.image, block);
    if (request.cancellation.cancelled()) return std::nullopt;
    handler(RecognitionResults{std::move(block.lines), std::nullopt});
    return std::nullopt;
}

}  // namespace quillet
