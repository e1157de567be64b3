#include "adapters/tesseract/tesseract_engine.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "capture/line_marks.h"
#include "capture/quote_shape.h"
#include "capture/screen_text_image.h"
#include "capture/tessdata_languages.h"
#include "recognition/line_choice.h"
#include "recognition/line_layout.h"
#include "recognition/model_pool.h"
#include "recognition/text_script.h"

namespace quillet {

namespace {

constexpr int kLinePadding = 12;     // rows and columns of background around a line image
constexpr int kLineMargin = 6;       // columns of the crop kept beside a line's box
constexpr int kInkGapPerHeight = 2;  // a line's height over the widest gap in ink beside its box
constexpr double kMarkReach = 0.3;   // of a line's height, taken in above and below its box
// Arabic letters have tall ascenders and deep descenders: for the same line height the
// x-height is smaller than Latin text's, so its lines are read larger.
constexpr double kArabicScale = 1.3;
// The crop is scaled for a Latin x-height, which puts a Hangul syllable's full height, the
// line's, where a Latin line's ascenders and descenders are (about 40 pixels). The Korean model
// reads the syllables' small strokes better from a larger line (from 1.35 to 1.75 times alike).
// Read 1.25 times larger, the Chinese models read their own lines worse at 10 px, and the
// Japanese model its own at all sizes. Only the Korean model alone reads the larger line: with
// English beside it, it reads Latin words there as Hangul ("PDF로" as "미가로") and surer Latin
// junk in Chinese and Japanese lines.
constexpr double kKoreanScale = 1.5;
constexpr const char* kEnglish = "eng";
constexpr const char* kKorean = "kor";
#ifdef DISABLED_LEGACY_ENGINE
constexpr ModelTables kModelTables = ModelTables::lstmOnly;
#else
constexpr ModelTables kModelTables = ModelTables::withLegacyEngine;
#endif

using Api = tesseract::TessBaseAPI;

void setImage(Api& api, const GreyImage& image) {
    api.SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
    api.SetSourceResolution(300);
}

// The word's text with each quote mark in it as its ink draws it: the models read straight and
// curly marks alike.
std::string quotesAsDrawn(const tesseract::ResultIterator& word, const std::string& text,
                          const GreyImage& image) {
    if (!hasQuoteMark(text)) return text;
    tesseract::ResultIterator it(word);
    std::string read, drawn;
    do {
        std::unique_ptr<char[]> symbol(it.GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!symbol) continue;
        read += symbol.get();
        const int ticks = quoteTicks(symbol.get());
        if (ticks == 0) {
            drawn += symbol.get();
            continue;
        }
        PixelRect box;
        it.BoundingBox(tesseract::RIL_SYMBOL, &box.left, &box.top, &box.right, &box.bottom);
        const bool opensWord = it.IsAtBeginningOf(tesseract::RIL_WORD) &&
                               !it.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL);
        drawn += quoteDrawnAs(symbol.get(), quoteShape(image, box, ticks), opensWord);
    } while (!it.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
             it.Next(tesseract::RIL_SYMBOL));
    // Symbols that do not make up the word's text leave it as read.
    return read == text ? drawn : text;
}

// The confidence of each character of the word, one per code point: a symbol of several code
// points gives each its confidence. Empty where the symbols do not spell the word's text.
std::vector<float> characterConfidences(const tesseract::ResultIterator& word,
                                        const std::string& text) {
    tesseract::ResultIterator it(word);
    std::string read;
    std::vector<float> confidences;
    do {
        std::unique_ptr<char[]> symbol(it.GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!symbol) continue;
        read += symbol.get();
        confidences.insert(confidences.end(), codePoints(symbol.get()).size(),
                           it.Confidence(tesseract::RIL_SYMBOL));
    } while (!it.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
             it.Next(tesseract::RIL_SYMBOL));
    if (read != text) confidences.clear();
    return confidences;
}

// The line's words with their confidences and columns (in `image`, shifted by `offset` and
// divided by `scale` back to the crop's columns).
LineReading readLineAs(Api& api, tesseract::PageSegMode mode, const GreyImage& image, int offset,
                       double scale) {
    LineReading reading;
    api.SetPageSegMode(mode);
    setImage(api, image);
    if (api.Recognize(nullptr) == 0) {
        // Words follow one another in the line's text either after a space or directly: the
        // Korean model reports syllables of one word as words of their own, which join.
        std::unique_ptr<char[]> lineText(api.GetUTF8Text());
        const std::string line = lineText ? lineText.get() : "";
        std::size_t at = 0;
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        if (it) {
            do {
                if (it->Empty(tesseract::RIL_WORD)) continue;
                std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
                if (!text) continue;
                int left = 0, top = 0, right = 0, bottom = 0;
                it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
                WordReading w;
                w.text = text.get();
                w.confidence = it->Confidence(tesseract::RIL_WORD);
                w.left = static_cast<int>(left / scale) + offset;
                w.right = static_cast<int>(right / scale) + offset;
                w.characters = characterConfidences(*it, w.text);
                const std::size_t found = line.find(w.text, at);
                const bool joined =
                    found != std::string::npos && found == at && !reading.words.empty() && at > 0;
                if (found != std::string::npos) at = found + w.text.size();
                w.text = quotesAsDrawn(*it, w.text, image);
                if (codePoints(w.text).size() != w.characters.size()) w.characters.clear();
                if (joined) {
                    // One word of both, as confident as its characters on average.
                    WordReading& last = reading.words.back();
                    const auto a = static_cast<float>(last.text.size());
                    const auto b = static_cast<float>(w.text.size());
                    last.confidence = (last.confidence * a + w.confidence * b) / (a + b);
                    last.text += w.text;
                    if (last.characters.empty() || w.characters.empty())
                        last.characters.clear();
                    else
                        last.characters.insert(last.characters.end(), w.characters.begin(),
                                               w.characters.end());
                    last.left = std::min(last.left, w.left);
                    last.right = std::max(last.right, w.right);
                    continue;
                }
                reading.words.push_back(std::move(w));
            } while (it->Next(tesseract::RIL_WORD));
        }
    }
    api.Clear();
    return reading;
}

// A line that Tesseract's line finding rejects as a whole (it happens to whole Arabic lines)
// is read again as a raw line, which skips that step.
LineReading readLine(Api& api, const GreyImage& image, int offset, double scale) {
    LineReading r = readLineAs(api, tesseract::PSM_SINGLE_LINE, image, offset, scale);
    if (r.words.empty()) r = readLineAs(api, tesseract::PSM_RAW_LINE, image, offset, scale);
    return r;
}

std::vector<LineBox> layoutLines(Api& api, const GreyImage& image) {
    std::vector<LineBox> boxes;
    api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    setImage(api, image);
    std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
    if (it) {
        do {
            LineBox b;
            if (it->BoundingBox(tesseract::RIL_TEXTLINE, &b.left, &b.top, &b.right, &b.bottom))
                boxes.push_back(b);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return boxes;
}

// Waits for a number of jobs to report.
class Latch {
  public:
    explicit Latch(std::size_t count) : left_(count) {}
    void done() {
        std::lock_guard lock(mutex_);
        if (--left_ == 0) all_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        all_.wait(lock, [this] { return left_ == 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable all_;
    std::size_t left_;
};

}  // namespace

class TesseractEngine::Pool {
  public:
    Pool(const std::string& directory, const Options& options)
        : sizes_(modelSizes(directory)),
          readLatin_(latinReaders(directory)),
          models_(
              [directory](const std::string& languages, std::string& error) {
                  auto api = std::make_unique<Api>();
                  api->SetVariable("debug_file", "/dev/null");
                  if (api->Init(directory.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) !=
                      0) {
                      error = "Tesseract could not load the models \"" + languages + "\" from " +
                              directory + ": reinstall the Tesseract language packages";
                      return std::unique_ptr<Api>();
                  }
                  return api;
              },
              {threadsFor(options), options.idleRelease, kEnglish,
               // Give the freed model memory back to the system rather than keep it in the heap.
               [] { malloc_trim(0); }, options.modelBudget,
               [this](const std::string& languages) { return setSize(languages); },
               options.englishCopies, options.copies}) {}

    static std::size_t threadsFor(const Options& options) {
        if (options.threads > 0) return options.threads;
        return std::clamp<std::size_t>(usableCores(), 1, 4);
    }

    // The cores this process may run on: a CPU affinity (taskset, a container's cpuset) can
    // allow fewer than the machine has, and workers beyond them only cost model memory.
    static std::size_t usableCores() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
            return static_cast<std::size_t>(CPU_COUNT(&allowed));
        }
        return std::thread::hardware_concurrency();
    }

    // The estimated memory of every installed model, read once.
    static std::map<std::string, std::size_t> modelSizes(const std::string& directory) {
        std::map<std::string, std::size_t> sizes;
        for (const auto& l : tessdataLanguages())
            sizes.emplace(std::string(l.model), modelBytes(directory, l.model, kModelTables));
        return sizes;
    }

    // A set's models ("rus+eng") together.
    std::size_t setSize(const std::string& languages) const {
        std::size_t total = 0;
        for (std::size_t at = 0; at <= languages.size();) {
            const std::size_t plus = std::min(languages.find('+', at), languages.size());
            if (auto it = sizes_.find(languages.substr(at, plus - at)); it != sizes_.end())
                total += it->second;
            at = plus + 1;
        }
        return total;
    }

    // The installed non-Latin models with the Latin alphabet among their characters.
    static std::set<std::string> latinReaders(const std::string& directory) {
        std::set<std::string> models;
        for (const auto& l : tessdataLanguages())
            if (l.script != Script::latin && modelHasLatinAlphabet(directory, l.model))
                models.emplace(l.model);
        return models;
    }

    const std::map<std::string, std::size_t> sizes_;
    const std::set<std::string> readLatin_;
    ModelPool<Api> models_;
};

// The lines of one prepared crop, read on the pool.
class TesseractLineReader final : public LineReader {
  public:
    TesseractLineReader(ModelPool<Api>& pool, const TextImageOptions& options,
                        const PreparedTextImage& prepared, const std::vector<LineBox>& lines,
                        const CancellationToken& cancellation)
        : pool_(pool), prepared_(prepared), padding_(options.padding), cancellation_(cancellation) {
        const int threshold = otsuThreshold(prepared.image) + 1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const LineBox& box = lines[i];
            // Ink that continues the line beside its box (an ellipsis after the last letter) is
            // part of it: within half a line's height of the ink before it.
            const PixelRect wide =
                widenedOverInk(prepared.image, {box.left, box.top, box.right, box.bottom},
                               threshold, std::max(1, box.height() / kInkGapPerHeight));
            const LineBox l{wide.left, box.top, wide.right, box.bottom};
            // Marks a layout box leaves out (the dots under Arabic letters, accents) are taken
            // in from above and below, up to halfway to the neighbouring lines.
            const int reach = static_cast<int>(l.height() * kMarkReach);
            int top = l.top - reach, bottom = l.bottom + reach;
            if (i > 0) top = std::max(top, (lines[i - 1].bottom + l.top + 1) / 2);
            if (i + 1 < lines.size()) bottom = std::min(bottom, (l.bottom + lines[i + 1].top) / 2);
            Line line;
            line.rect = {l.left, top, l.right, bottom};
            line.image = lineImage(prepared.image, line.rect, kLineMargin, kLinePadding,
                                   prepared.background);
            line.offset = std::max(0, l.left - kLineMargin) - kLinePadding - options.padding;
            std::optional<LineMarks> marks = findLineMarks(line.image, threshold, kLinePadding,
                                                           line.image.height - kLinePadding);
            if (marks) {
                for (auto& s : marks->above) s = {s.left + line.offset, s.right + line.offset};
                for (auto& s : marks->below) s = {s.left + line.offset, s.right + line.offset};
            }
            marks_.push_back(std::move(marks));
            lines_.push_back(std::move(line));
        }
    }

    // The marks of each line's ink, in the crop's columns.
    const std::vector<std::optional<LineMarks>>& marks() const { return marks_; }

    std::vector<std::optional<LineReading>> read(const std::vector<LineProbe>& probes) override {
        std::vector<std::optional<LineReading>> out(probes.size());
        // The larger images of Arabic and Korean lines are made before the jobs start: jobs
        // only read.
        for (const auto& p : probes)
            if (p.line < lines_.size() && largeScale(p.models) > 1 && !p.piece() &&
                !lines_[p.line].large.count(largeScale(p.models)))
                makeLarge(p.line, largeScale(p.models));
        // So are the images of pieces of lines.
        std::vector<Line> pieces(probes.size());
        for (std::size_t i = 0; i < probes.size(); ++i)
            if (probes[i].piece() && probes[i].line < lines_.size())
                pieces[i] = piece(lines_[probes[i].line], probes[i].left, probes[i].right);
        Latch latch(probes.size());
        for (std::size_t i = 0; i < probes.size(); ++i) {
            const LineProbe& p = probes[i];
            if (p.line >= lines_.size() ||
                (p.piece() ? pieces[i] : lines_[p.line]).image.pixels.empty()) {
                latch.done();
                continue;
            }
            const Line& line = p.piece() ? pieces[i] : lines_[p.line];
            // Pieces of lines are read at the prepared size: larger, they read no better.
            const double scale = p.piece() ? 1.0 : largeScale(p.models);
            pool_.submit(p.models, [&, i, scale](Api* api, const std::string&) {
                if (api && !cancellation_.cancelled())
                    out[i] = scale > 1 ? readLine(*api, line.large.at(scale), line.offset, scale)
                                       : readLine(*api, line.image, line.offset, 1.0);
                latch.done();
            });
        }
        latch.wait();
        return out;
    }

  private:
    struct Line {
        PixelRect rect;  // in the prepared crop
        GreyImage image;
        int offset = 0;  // crop column of the image's column 0, in the prepared crop's scale
        std::map<double, GreyImage> large;  // by scale
    };

    // Scaled from the prepared line: measured, that reads Arabic better than preparing the
    // crop at the larger size (the second smoothing helps its joined letters). A line read by
    // both keeps an image for each scale.
    void makeLarge(std::size_t index, double scale) {
        Line& line = lines_[index];
        line.large[scale] = scaled(line.image, scale);
    }

    // The columns [left, right) of the crop within a line, as an image of its own.
    Line piece(const Line& line, int left, int right) const {
        Line p;
        p.rect = {std::max(line.rect.left, left + padding_), line.rect.top,
                  std::min(line.rect.right, right + padding_), line.rect.bottom};
        if (p.rect.right <= p.rect.left) return p;
        // Exactly the columns asked for: ink of the letters beside them reads as signs.
        p.image = lineImage(prepared_.image, p.rect, 0, kLinePadding, prepared_.background);
        p.offset = p.rect.left - kLinePadding - padding_;
        return p;
    }

    static bool isArabic(const ModelSet& models) { return models.rfind("ara", 0) == 0; }
    // The scale a set reads whole lines at, over the prepared crop's.
    static double largeScale(const ModelSet& models) {
        if (isArabic(models)) return kArabicScale;
        if (models == kKorean) return kKoreanScale;
        return 1.0;
    }

    ModelPool<Api>& pool_;
    const PreparedTextImage& prepared_;
    const int padding_;
    const CancellationToken& cancellation_;
    std::vector<Line> lines_;
    std::vector<std::optional<LineMarks>> marks_;
};

namespace {

// What reads what: the installed models behind the requested identifiers (all installed ones
// when the request names none), grouped by script in the order of their first appearance.
// Each script's probe is its first model with English beside it, for the Latin words inside its
// lines, unless the model has Latin letters of its own (another copy of English in every such
// set costs memory and loading time and read no better); Latin's is English, and the other
// Latin models are the accented languages.
RecognitionPlan planFor(const RecognitionRequest& request, const std::string& directory,
                        const std::set<std::string>& readLatin) {
    std::vector<const TessdataLanguage*> wanted;
    if (request.recognitionLanguages.empty()) {
        for (const auto& l : tessdataLanguages()) wanted.push_back(&l);
    } else {
        for (const auto& id : request.recognitionLanguages)
            if (const auto* l = tessdataLanguage(id)) wanted.push_back(l);
    }
    const bool english = modelInstalled(directory, kEnglish);
    RecognitionPlan plan;
    for (const auto* l : wanted) {
        if (!modelInstalled(directory, l->model)) continue;
        const std::string model(l->model);
        if (l->script == Script::latin && model != kEnglish) {
            if (std::find(plan.latinLanguages.begin(), plan.latinLanguages.end(), model) ==
                plan.latinLanguages.end())
                plan.latinLanguages.push_back(model);
        }
        const bool known =
            std::any_of(plan.scripts.begin(), plan.scripts.end(),
                        [&](const ScriptModels& s) { return s.script == l->script; });
        if (known) continue;
        if (l->script == Script::latin)
            plan.scripts.push_back({Script::latin, english ? kEnglish : model});
        else
            plan.scripts.push_back(
                {l->script, english && !readLatin.count(model) ? model + "+" + kEnglish : model});
    }
    // Without English, the first Latin model reads Latin lines and is no accented extra.
    for (const auto& s : plan.scripts)
        if (s.script == Script::latin) std::erase(plan.latinLanguages, s.probe);
    return plan;
}

std::string missingModelsMessage(const std::optional<std::string>& directory) {
    if (!directory)
        return "no Tesseract language data found (set TESSDATA_PREFIX or install the "
               "tesseract-ocr-eng package)";
    return "no usable Tesseract language model in " + *directory +
           ": install the tesseract-ocr-eng package";
}

}  // namespace

TesseractEngine::TesseractEngine(std::optional<std::string> tessdataDirectory)
    : TesseractEngine(std::move(tessdataDirectory), Options{}) {}

TesseractEngine::TesseractEngine(std::optional<std::string> tessdataDirectory, Options options)
    : directory_(std::move(tessdataDirectory)) {
    if (directory_) pool_ = std::make_unique<Pool>(*directory_, options);
}

TesseractEngine::~TesseractEngine() = default;

std::optional<std::string> TesseractEngine::defaultDirectory() { return findTessdataDirectory(); }

std::size_t TesseractEngine::defaultModelBudget() {
    // Those sets are estimated at about 94 MiB with the LSTM engine alone and two copies of
    // English (each further copy of it about 5 MiB), and about 316 MiB with the legacy engine's
    // tables (see modelBytes). With the widest lines' scratch beside the smaller budget a
    // process stays well under 320 MB.
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    return (kModelTables == ModelTables::lstmOnly ? 128 : 384) * kMiB;
}

bool TesseractEngine::runsOpenMPThreads() {
#ifdef QUILLET_TESSERACT_OPENMP
    return true;
#else
    return false;
#endif
}

void TesseractEngine::warmUp() {
    if (!pool_ || !modelInstalled(*directory_, kEnglish)) return;
    pool_->models_.submit(kEnglish, [](Api*, const std::string&) {});
}

std::size_t TesseractEngine::loadedModelSets() const {
    return pool_ ? pool_->models_.loadedModels() : 0;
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
    if (!directory_ || !pool_) return EngineError{missingModelsMessage(directory_)};
    RecognitionPlan plan = planFor(request, *directory_, pool_->readLatin_);
    if (plan.scripts.empty()) return EngineError{missingModelsMessage(directory_)};
    // Without automatic detection the highest-priority script's models read alone.
    if (!request.automaticallyDetectsLanguage) {
        plan.scripts.erase(plan.scripts.begin() + 1, plan.scripts.end());
        if (plan.scripts.front().script != Script::latin) plan.latinLanguages.clear();
    }
    plan.firstGuess = lastScript_.load();

    const TextImageOptions options;
    const PreparedTextImage prepared = prepareTextImage(image, options);
    if (prepared.image.pixels.empty()) {
        handler(RecognitionResults{std::vector<RecognitionObservation>{}, std::nullopt});
        return std::nullopt;
    }

    // The lines, from Tesseract's layout analysis with the first script's models.
    std::vector<LineBox> boxes;
    std::string error;
    Latch layout(1);
    const std::string layoutModel =
        modelInstalled(*directory_, kEnglish) ? std::string(kEnglish) : plan.scripts.front().probe;
    pool_->models_.submit(layoutModel, [&](Api* api, const std::string& loadError) {
        if (api)
            boxes = layoutLines(*api, prepared.image);
        else
            error = loadError;
        layout.done();
    });
    layout.wait();
    if (!error.empty()) return EngineError{error};
    if (request.cancellation.cancelled()) return std::nullopt;
    // The rules see the crop itself, without the padding around it, so that its edges are
    // where the selection's were.
    const int pad = options.padding;
    for (auto& b : boxes) b = {b.left - pad, b.top - pad, b.right - pad, b.bottom - pad};
    const int threshold = otsuThreshold(prepared.image) + 1;
    std::vector<int> ink = rowInk(prepared.image, threshold);
    ink.erase(ink.begin(), ink.begin() + std::min<std::ptrdiff_t>(pad, ink.size()));
    const CropRows rows{prepared.image.height - 2 * pad, !prepared.groundAbove,
                        !prepared.groundBelow};
    std::vector<LineBox> lines = textLines(std::move(boxes), rows, ink);
    CropLines crop{lines.size(), prepared.image.width - 2 * pad, possiblyCut(lines, rows), {}};
    for (auto& l : lines) l = {l.left + pad, l.top + pad, l.right + pad, l.bottom + pad};
    TesseractLineReader reader(pool_->models_, options, prepared, lines, request.cancellation);
    crop.marks = reader.marks();
    const std::vector<ChosenLine> chosen = chooseLines(reader, crop, plan, request.cancellation);
    if (request.cancellation.cancelled()) return std::nullopt;
    if (!chosen.empty()) lastScript_ = mainScript(chosen);

    std::vector<RecognitionObservation> observations;
    for (const auto& line : chosen) {
        RecognitionObservation o;
        o.candidates.push_back({line.text, line.confidence / 100});
        observations.push_back(std::move(o));
    }
    handler(RecognitionResults{std::move(observations), std::nullopt});
    return std::nullopt;
}

}  // namespace quillet
