// Qt-free helpers of the recognition engine: screen-text preparation, the Latin language
// hint, the tessdata lookup and the worker thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "capture/screen_text_image.h"
#include "capture/tessdata_languages.h"
#include "capture/worker_thread_queue.h"
#include "recognition/latin_language_hint.h"

namespace quillet {
namespace {

// A picture of `lines` dark (or light) bars on a light (or dark) ground, like lines of text.
Image barsImage(int width, int height, std::vector<std::pair<int, int>> rows, bool dark) {
    Image image{width, height, 1.0, {}};
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    // Both themes keep a strong contrast, with the roles of light and dark swapped.
    const std::uint8_t ground = dark ? 30 : 245, ink = dark ? 230 : 20;
    for (int y = 0; y < height; ++y) {
        bool inRow = false;
        // The rows are half-open: {4, 16} covers rows 4 to 15, which is twelve.
        for (auto [top, bottom] : rows) inRow = inRow || (y >= top && y < bottom);
        for (int x = 0; x < width; ++x) {
            // Ink comes in stripes three pixels wide with equal gaps, more like letters than a
            // solid bar, and stays ten pixels clear of both sides. At a width of 200 the first ink
            // column is 12, since 10 and 11 fall into a gap, and the last is 188.
            const bool inkHere = inRow && x >= 10 && x < width - 10 && (x / 3) % 2 == 0;
            // The cast comes before the multiplication, so the offset is computed in size_t and
            // cannot overflow an int.
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = p[1] = p[2] = inkHere ? ink : ground;
            p[3] = 255;
        }
    }
    return image;
}

TEST(ScreenTextImageTest, DarkThemeIsInvertedAndSmallTextScaledAndPadded) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Two 12-row lines: about a 6 px x-height, as 12-14 px UI text at 1x.
        const Image image = barsImage(200, 40, {{4, 16}, {24, 36}}, dark);
        const PreparedTextImage p = prepareTextImage(image);
        EXPECT_EQ(p.inverted, dark);
        EXPECT_NEAR(p.scale, 20.0 / 6.0, 0.01);
        const int pad = TextImageOptions{}.padding;
        // The flat margins beside the ink are cut before scaling; padding takes their place.
        const PixelRect content = uniformEdges(toGrey(image)).content;
        EXPECT_LT(content.right - content.left, 200);
        EXPECT_EQ(
            p.image.width,
            static_cast<int>(std::lround((content.right - content.left) * p.scale)) + 2 * pad);
        // Always dark ink on a light ground after preparation, padding in the ground colour.
        EXPECT_GT(p.image.at(0, 0), 200);
        EXPECT_GT(p.image.at(p.image.width - 1, p.image.height - 1), 200);
        ASSERT_EQ(p.lines.size(), 2u);
        EXPECT_LT(p.lines[0].bottom, p.lines[1].top);
    }
}

// A loose selection: flat strips of any colour along the edges go, the text's part stays; where
// the text's ground lay above or below it, the selection's edge cut no line there.
TEST(ScreenTextImageTest, UniformEdgeStripsAreCutAway) {
    struct Case {
        const char* situation;
        std::vector<std::string> rows;  // '.' light ground, '#' dark, '|' border grey, 'x' ink
        UniformEdges expected;
    };
    const std::vector<Case> cases = {
        {"a dark desktop frame and a window border around a light window",
         {"##############", "#|||||||||||||", "#|............", "#|.x.x........", "#|..x.x.......",
          "#|............", "#|............"},
         {{3, 3, 7, 5}, true, true}},
        {"flat margins around the ink",
         {"......", "..x...", "...x..", "......"},
         {{2, 1, 4, 3}, true, true}},
        {"a flat picture stays whole", {"....", "...."}, {{0, 0, 4, 2}, false, false}},
        {"a letter's stroke at the text's edge is no strip",
         {"......", ".x..x.", ".x.xx.", ".x..x.", "......"},
         {{1, 1, 5, 4}, true, true}},
        {"ink at every edge: nothing to cut",
         {"x..x", "....", "x..x"},
         {{0, 0, 4, 3}, false, false}},
        {"a border right above the ink: the edge may have cut it",
         {"||||", "x..x", "....", ".xx.", "...."},
         {{0, 1, 4, 4}, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        GreyImage g;
        g.width = static_cast<int>(c.rows.front().size());
        g.height = static_cast<int>(c.rows.size());
        for (const auto& row : c.rows)
            for (char ch : row)
                g.pixels.push_back(ch == '#' ? 30 : ch == '|' ? 140 : ch == 'x' ? 20 : 245);
        EXPECT_EQ(uniformEdges(g), c.expected);
    }
}

// The wanted x-height of 20 divided by the measured one is held between 1 and 4. A height of 30
// would give 0.67 and becomes 1, and a height of 2 would give 10 and becomes 4.
TEST(ScreenTextImageTest, ScaleIsClampedAndLargeTextKept) {
    // 60-row bars: x-height 30, larger than wanted: never scaled down.
    EXPECT_EQ(prepareTextImage(barsImage(300, 80, {{10, 70}}, false)).scale, 1.0);
    // 4-row bars: x-height 2: at most four times.
    EXPECT_EQ(prepareTextImage(barsImage(100, 12, {{4, 8}}, false)).scale, 4.0);
    // Nothing but ground: no text to measure, the usual factor.
    EXPECT_EQ(prepareTextImage(barsImage(50, 20, {}, false)).scale, 2.0);
    // An image without pixels comes back empty; no padding is put around nothing.
    EXPECT_TRUE(prepareTextImage(Image{}).image.pixels.empty());
}

TEST(ScreenTextImageTest, AccentBandsJoinTheirLine) {
    GreyImage g{20, 30, std::vector<std::uint8_t>(600, 255)};
    // Paints rows y0 up to but not including y1, so the bands expected below use the same bounds.
    auto ink = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 2; x < 18; ++x) g.pixels[y * 20 + x] = 0;
    };
    ink(2, 4);    // accents
    ink(5, 15);   // the line
    ink(22, 29);  // next line, apart
    // Row 4 is the one blank row between the accents and their line, and it is bridged. Rows 15 to
    // 21 are seven blank rows and keep the next line apart. That leaves two bands, the first from
    // 2 to 15.
    const auto bands = textBands(g, 128);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].top, 2);
    EXPECT_EQ(bands[0].bottom, 15);
    EXPECT_EQ(bands[1].top, 22);
}

// A line's box 10-20 in a picture 40 wide: the dots of an ellipsis after it at 22, 25 and 28,
// ink at 5 on its left, a grey smear at 33 lighter than the threshold and another element at 38.
TEST(ScreenTextImageTest, LineBoxesWidenOverTheInkThatContinuesThem) {
    GreyImage g{40, 6, std::vector<std::uint8_t>(240, 255)};
    auto paint = [&](int x, int y0, int y1, std::uint8_t v) {
        for (int y = y0; y < y1; ++y) g.pixels[y * 40 + x] = v;
    };
    for (int x = 10; x < 20; ++x) paint(x, 0, 6, 0);
    // The dots fill the two lowest rows alone, so a box that ends at row 3 does not meet them.
    for (int x : {22, 25, 28}) paint(x, 4, 6, 20);
    paint(5, 1, 5, 0);
    paint(33, 0, 6, 160);
    paint(38, 0, 6, 0);
    struct Case {
        const char* situation;
        PixelRect rect;
        int gap;
        PixelRect expected;
    };
    // The box ends before column 20 and the first dot is at 22, so two blank columns lie between:
    // a gap of 2 does not bridge them, a gap of 3 does. The other dots follow at the same
    // distance, up to 29. With a gap of 5 the ink at 5 is reached too. If the smear at 33 counted
    // as ink, the box would go on from there to the element at 38.
    const std::vector<Case> cases = {
        {"gaps wider than allowed keep the box", {10, 0, 20, 6}, 2, {10, 0, 20, 6}},
        {"the dots one after another; ink farther on stays out", {10, 0, 20, 6}, 3, {10, 0, 29, 6}},
        {"ink on the left too, light grey is no ink", {10, 0, 20, 6}, 5, {5, 0, 29, 6}},
        {"only ink in the box's own rows counts", {10, 0, 20, 3}, 5, {5, 0, 20, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(widenedOverInk(g, c.rect, 128, c.gap), c.expected);
    }
}

TEST(LatinLanguageHintTest, FunctionWordsNameTheLanguage) {
    const std::vector<std::string> models = {"fra", "deu", "spa", "ita", "por", "tur", "nld"};
    struct Case {
        const char* text;
        // Just the front model is compared; others may follow it in the answer. An empty list
        // means that no language may be suggested.
        std::vector<std::string> first;
    };
    const std::vector<Case> cases = {
        {"Datei offnen und speichern\nBitte wahlen Sie einen Ordner", {"deu"}},
        {"Open het bestand vanuit het menu", {"nld"}},
        {"Apri il file dal menu\nImpostazioni della privacy", {"ita"}},
        {"Hesap ayarlari ve gizlilik", {"tur"}},
        {"Qwerty zxcvb", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = likelyLatinModels(c.text, models);
        if (c.first.empty()) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.front(), c.first.front());
        }
    }
    // Only the given models are named.
    EXPECT_TRUE(likelyLatinModels("Datei offnen und speichern", {"fra"}).empty());
}

TEST(LatinLanguageHintTest, LanguagesSharingTheMostHitsLeadTogether) {
    const std::vector<std::string> models = {"fra", "deu", "spa", "ita", "por", "tur", "nld"};
    struct Case {
        const char* text;
        // The models that share the highest number of hits, in the order of the given list, and
        // that number.
        LatinHint leading;
    };
    // One word known to both Spanish and Portuguese leaves them level at one hit. The second line
    // of the next case adds a hit for Portuguese, which then leads alone with two. Without a hit
    // the hint is empty.
    const std::vector<Case> cases = {
        {"Mover para a lixeira", {{"spa", "por"}, 1}},
        {"Mover para a lixeira\nPermissoes do usuario", {{"por"}, 2}},
        {"Mover para a lixeira\nInformac6es", {{"spa", "por"}, 1}},  // "es" of a misread word
        {"Datei offnen und speichern", {{"deu"}, 2}},
        // "en" is a French, Spanish and Dutch word alike.
        {"Cerrar sesion en linea", {{"fra", "spa", "nld"}, 1}},
        {"Qwerty zxcvb", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(leadingLatinModels(c.text, models), c.leading);
    }
}

// Two identifiers may share a model, as the two Arabic ones do, so a model does not lead back to
// one identifier. An identifier outside the table gives a null pointer, which callers have to
// check before using the entry.
TEST(TessdataLanguagesTest, IdentifiersMapToModelsAndPackages) {
    ASSERT_EQ(tessdataLanguages().size(), 15u);
    EXPECT_EQ(tessdataLanguage("ar-SA")->model, "ara");
    EXPECT_EQ(tessdataLanguage("ars-SA")->model, "ara");
    EXPECT_EQ(tessdataLanguage("zh-Hant")->package, "tesseract-ocr-chi-tra");
    EXPECT_EQ(tessdataLanguage("en-GB"), nullptr);
}

TEST(TessdataLanguagesTest, PrefixVariableAndInstalledModels) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's directory.
    const fs::path root =
        fs::temp_directory_path() / ("quillet-tessdata-" + std::to_string(::getpid()));
    fs::create_directories(root / "tessdata");
    std::ofstream(root / "tessdata" / "eng.traineddata") << "model";
    std::ofstream(root / "tessdata" / "ara.traineddata");  // empty: not usable
    const char* saved = std::getenv("TESSDATA_PREFIX");
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string savedValue = saved ? saved : "";

    // The variable may name the parent of the tessdata directory or, as in the next step, that
    // directory itself; both lead to the same answer.
    setenv("TESSDATA_PREFIX", root.c_str(), 1);
    EXPECT_EQ(findTessdataDirectory(), (root / "tessdata").string());
    setenv("TESSDATA_PREFIX", (root / "tessdata").c_str(), 1);
    EXPECT_EQ(findTessdataDirectory(), (root / "tessdata").string());
    // A variable that points nowhere gives no directory, even if models are installed elsewhere on
    // the machine.
    setenv("TESSDATA_PREFIX", (root / "missing").c_str(), 1);
    EXPECT_EQ(findTessdataDirectory(), std::nullopt);
    EXPECT_TRUE(modelInstalled((root / "tessdata").string(), "eng"));
    EXPECT_FALSE(modelInstalled((root / "tessdata").string(), "ara"));
    EXPECT_FALSE(modelInstalled((root / "tessdata").string(), "deu"));

    // The environment belongs to the whole process, and another test here looks for the installed
    // models, so the old state is put back, including the variable not being set at all.
    if (saved)
        setenv("TESSDATA_PREFIX", savedValue.c_str(), 1);
    else
        unsetenv("TESSDATA_PREFIX");
    fs::remove_all(root);
}

// A traineddata file with a network and the given character set: 24 parts, each missing but
// the network (17) and the LSTM character set (21).
void writeModel(const std::filesystem::path& file, const std::string& unicharset) {
    std::ofstream out(file, std::ios::binary);
    const std::int32_t count = 24;
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
    const std::string network(1000, 'n');
    // The data begins after the count and the table of offsets: 4 + 24 * 8 = 196. The network
    // fills 1000 bytes from there, so the character set begins at 1196.
    const std::int64_t start = sizeof count + count * sizeof(std::int64_t);
    for (int i = 0; i < count; ++i) {
        // Marks a part that the file does not have; the table still needs an entry for it, since a
        // part is found by its position.
        std::int64_t offset = -1;
        if (i == 17) offset = start;
        if (i == 21) offset = start + static_cast<std::int64_t>(network.size());
        out.write(reinterpret_cast<const char*>(&offset), sizeof offset);
    }
    out << network << unicharset;
}

TEST(TessdataLanguagesTest, TheLatinAlphabetAndTheSizeComeFromTheModelsCharacterSet) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("quillet-models-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Writes one line for each upper and lower case letter except those in skip. The range from
    // 'A' to 'z' also holds the punctuation between the two alphabets, which isalpha leaves out.
    auto letters = [](const std::string& skip) {
        std::string lines;
        for (char c = 'A'; c <= 'z'; ++c)
            if (std::isalpha(static_cast<unsigned char>(c)) && skip.find(c) == std::string::npos)
                lines += std::string(1, c) + " 3 0,255,0,255 Latin 1 0 1 " + c + "\n";
        return lines;
    };
    struct Case {
        const char* name;
        std::string unicharset;
        bool latin;
    };
    // One absent letter is enough for a no, as the set without a lower case q shows. Letters that
    // appear just inside a longer entry such as "ab" do not count either. Further scripts beside a
    // complete alphabet do no harm.
    const Case cases[] = {
        {"whole", "55\nNULL 0 Common 0\n" + letters("") + "\xe4\xb8\x80 1 0 Han 3\n", true},
        {"noq", "54\nNULL 0 Common 0\n" + letters("q"), false},
        {"joined", "2\nNULL 0 Common 0\nab 3 0 Latin 1\n", false},
        {"cyrillic", "2\nNULL 0 Common 0\n\xd0\x96 1 0 Cyrillic 1\n", false},
    };
    for (const auto& c : cases) {
        writeModel(dir / (std::string(c.name) + ".traineddata"), c.unicharset);
        EXPECT_EQ(modelHasLatinAlphabet(dir.string(), c.name), c.latin) << c.name;
    }
    // Too short to hold even the table of offsets; like a missing file, it has to give false
    // rather than an error.
    std::ofstream(dir / "text.traineddata") << "not a model";
    EXPECT_FALSE(modelHasLatinAlphabet(dir.string(), "text"));
    EXPECT_FALSE(modelHasLatinAlphabet(dir.string(), "missing"));
    // A larger character set takes more memory, the more so where the library builds the
    // legacy engine's tables for each character; a missing file none.
    for (const ModelTables tables : {ModelTables::lstmOnly, ModelTables::withLegacyEngine}) {
        const auto bytes = [&](const char* model) {
            return modelBytes(dir.string(), model, tables);
        };
        // Both files have the same network, so the difference comes from the character sets: more
        // than fifty entries against two.
        EXPECT_GT(bytes("whole"), bytes("joined"));
        EXPECT_GT(bytes("joined"), 0u);
        EXPECT_EQ(bytes("missing"), 0u);
    }
    // Compares the two kinds of tables for the same file, so the legacy engine has to cost extra
    // even with a very small character set.
    for (const char* model : {"whole", "joined", "cyrillic"})
        EXPECT_GT(modelBytes(dir.string(), model, ModelTables::withLegacyEngine),
                  modelBytes(dir.string(), model, ModelTables::lstmOnly))
            << model;
    fs::remove_all(dir);
}

// Reads the models installed on the machine, so it needs a tessdata directory and the Chinese and
// Japanese files in it. A model that is not there also answers false.
TEST(TessdataLanguagesTest, TheInstalledChineseAndJapaneseModelsHaveTheLatinAlphabet) {
    const std::optional<std::string> dir = findTessdataDirectory();
    ASSERT_TRUE(dir);
    const std::pair<const char*, bool> models[] = {{"chi_sim", true}, {"chi_tra", true},
                                                   {"jpn", true},     {"rus", false},
                                                   {"ara", false},    {"kor", false}};
    for (const auto& [model, latin] : models)
        EXPECT_EQ(modelHasLatinAlphabet(*dir, model), latin) << model;
}

TEST(WorkerThreadQueueTest, RunsTasksInOrderOnOneOtherThreadAndDrainsOnDestruction) {
    // Neither vector needs a lock: the worker alone writes to them, and the test reads them after
    // the queue has been destroyed.
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<bool> sawWorker{true};
    {
        // Declared in an inner scope after the vectors, so that its destructor runs the remaining
        // tasks while what they refer to is still alive.
        WorkerThreadQueue queue;
        for (int i = 0; i < 50; ++i)
            queue.run([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
                sawWorker = sawWorker && queue.isWorkerThread();
            });
        // Asked from the test's thread while tasks may still be running, so the answer has to
        // depend on the caller and not on whether the worker is busy.
        EXPECT_FALSE(queue.isWorkerThread());
    }  // waits for all fifty
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    for (const auto& t : threads) {
        // Comparing with the first id shows that one thread ran the whole series, and the next
        // line shows that it was not the caller's.
        EXPECT_EQ(t, threads.front());
        EXPECT_NE(t, std::this_thread::get_id());
    }
    EXPECT_TRUE(sawWorker);
}

}  // namespace
}  // namespace quillet
