// The per-line choice of script, Chinese form, Latin language and clean-up, fed with tables of
// readings instead of Tesseract: each case lists what every model set reads on every line and
// the text expected.
#include "recognition/line_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace quillet {
namespace {

// One word per space-separated piece, each with the line's confidence unless it names its own
// ("TAR@93"), laid out left to right from column 2, 10 columns a character.
LineReading reading(const std::string& text, float confidence) {
    LineReading r;
    std::istringstream words(text);
    std::string word;
    int x = 2;
    while (words >> word) {
        float c = confidence;
        if (const auto at = word.find('@'); at != std::string::npos) {
            c = std::stof(word.substr(at + 1));
            word.resize(at);
        }
        int characters = 0;
        for (unsigned char b : word) characters += (b & 0xC0) != 0x80;
        const int width = 10 * characters;
        r.words.push_back({word, c, x, x + width});
        x += width + 10;
    }
    return r;
}

struct Read {
    std::size_t line;
    ModelSet models;
    std::string text;
    float confidence;
};

// Answers from a table; a probe the table lacks reads nothing. Records every probe.
class TableReader final : public LineReader {
  public:
    explicit TableReader(const std::vector<Read>& table) {
        for (const auto& r : table) answers_[{r.line, r.models}] = reading(r.text, r.confidence);
    }
    std::vector<std::optional<LineReading>> read(const std::vector<LineProbe>& probes) override {
        std::vector<std::optional<LineReading>> out;
        for (const auto& p : probes) {
            asked.push_back(p);
            const auto it = answers_.find({p.line, p.models});
            out.push_back(it == answers_.end() ? std::nullopt : std::optional(it->second));
        }
        return out;
    }
    std::vector<LineProbe> asked;

  private:
    std::map<std::pair<std::size_t, ModelSet>, LineReading> answers_;
};

RecognitionPlan allScripts(Script firstGuess = Script::latin) {
    RecognitionPlan plan;
    plan.scripts = {{Script::arabic, "ara+eng"},
                    {Script::latin, "eng"},
                    {Script::cyrillic, "rus+eng"},
                    {Script::hanSimplified, "chi_sim+eng"},
                    {Script::hanTraditional, "chi_tra+eng"},
                    {Script::japanese, "jpn+eng"},
                    {Script::korean, "kor+eng"}};
    plan.latinLanguages = {"fra", "deu", "tur"};
    plan.firstGuess = firstGuess;
    return plan;
}

std::vector<std::string> texts(const std::vector<ChosenLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

struct Case {
    const char* situation;
    std::size_t lines;
    std::vector<Read> table;
    std::vector<std::string> expected;
    std::vector<bool> atEdge = {};
    std::vector<std::string> latinLanguages = {"fra", "deu", "tur"};
};

TEST(LineChoiceTest, ChoosesEachLinesScriptFormAndLanguage) {
    const std::vector<Case> cases = {
        {"three scripts, each line in its own",
         3,
         {{0, "eng", "Build finished", 93},
          {0, "fra", "Build finished", 90},
          {1, "eng", "Mpuser, Map!", 62},
          {1, "rus+eng", "Привет, мир!", 91},
          {1, "ara+eng", "Mpuser, Map!", 55},
          {1, "kor+eng", "Mpuser Map", 50},
          {2, "eng", "Compilation terminee", 86},
          {2, "fra", "Compilation terminée", 92}},
         {"Build finished", "Привет, мир!", "Compilation terminée"}},
        {"a reading in another script than its model's does not count",
         1,
         {{0, "eng", "Mpuser", 60}, {0, "jpn+eng", "漢字", 95}, {0, "rus+eng", "Привет", 80}},
         {"Привет"}},
        {"Traditional text: the Simplified model's reading shows a Traditional-only character",
         2,
         {{0, "eng", "4B", 20},
          {0, "chi_sim+eng", "网路設定", 95},
          {0, "chi_tra+eng", "網路設定", 90},
          {1, "eng", "ii", 20},
          {1, "chi_sim+eng", "立即下载", 94},
          {1, "chi_tra+eng", "立即下載", 93}},
         {"網路設定", "立即下載"}},
        {"Simplified text: the Traditional model's reading shows a Simplified-only character",
         2,
         {{0, "eng", "4B", 20},
          {0, "chi_sim+eng", "网络设置", 90},
          {0, "chi_tra+eng", "网絡設置", 92},
          {1, "eng", "ii", 20},
          {1, "chi_sim+eng", "立即下载", 94},
          {1, "chi_tra+eng", "立即下載", 95}},
         {"网络设置", "立即下载"}},
        {"no telling character: the form most lines read better",
         3,
         {{0, "eng", "x", 20},
          {0, "chi_sim+eng", "网路设定", 93},
          {0, "chi_tra+eng", "網路設定", 96},
          {1, "eng", "x", 20},
          {1, "chi_sim+eng", "密码错误", 86},
          {1, "chi_tra+eng", "密碼錯誤", 68},
          {2, "eng", "x", 20},
          {2, "chi_sim+eng", "显示器", 94},
          {2, "chi_tra+eng", "顯示器", 96}},
         {"網路設定", "密碼錯誤", "顯示器"}},
        {"Turkish letters without function words: the accented models try the least sure line",
         2,
         {{0, "eng", "Yanlis sifre", 90},
          {0, "fra", "Yanlis sifre", 89},
          {0, "deu", "Yanlıs sifre", 91},
          {0, "tur", "Yanlış şifre", 97},
          {1, "eng", "Otomatik yedekleme", 92},
          {1, "tur", "Otomatik yedekleme", 96}},
         {"Yanlış şifre", "Otomatik yedekleme"}},
        {"English keeps the lines it reads surer; the named language's marks go on the same "
         "letters "
         "(a word in another case is another reading)",
         3,
         {{0, "eng", "Guardar los cambios", 95},
          {0, "spa", "Guardar los cambios", 95},
          {1, "eng", "Configurar pagina", 96},
          {1, "spa", "Configurar@66 página@96", 90},
          {2, "eng", "Documentos recientes", 96},
          {2, "spa", "documentos recientes", 90}},
         {"Guardar los cambios", "Configurar página", "Documentos recientes"},
         {},
         {"spa"}},
        {"languages that share the most function words: the one that reads all lines surer",
         2,
         {{0, "eng", "Mover para a lixeira", 95},
          {0, "spa", "Mover para a lixeira", 93},
          {0, "por", "Mover para a lixeira", 95},
          {1, "eng", "Informacées", 65},
          {1, "spa", "Informacóes", 90},
          {1, "por", "Informações", 95}},
         {"Mover para a lixeira", "Informações"},
         {},
         {"spa", "por"}},
        {"no function words: a word the accented model reads surely with marks names the language; "
         "the marks then go on every line, a dotted capital I too",
         3,
         {{0, "eng", "indirilenler@91 klasoru@83", 86},
          {0, "tur", "İndirilenler@33 klasörü@96", 56},
          {1, "eng", "Sifreyi@92 degistir@80", 86},
          {1, "fra", "Sifreyi@92 deÿistir@47", 70},
          {1, "tur", "Şifreyi@51 değiştir@96", 75},
          {2, "eng", "ice@92 aktarma@92 basarisiz@68", 80},
          {2, "fra", "ice@90 aktarma@85 basarisiz@60", 80},
          {2, "tur", "İçe@40 aktarma@88 başarısız@90", 81}},
         {"İndirilenler klasörü", "Şifreyi değiştir", "İçe aktarma başarısız"}},
        {"function words name the language; English keeps a line the accented model reads badly",
         2,
         {{0, "eng", "Ouvrir le fichier recent", 88},
          {0, "fra", "Ouvrir le fichier récent", 90},
          {1, "eng", "Insufficient memory", 95},
          {1, "fra", "Insuffisant memory", 70}},
         {"Ouvrir le fichier récent", "Insufficient memory"}},
        {"a Latin word inside a Cyrillic line read as look-alike Cyrillic letters",
         1,
         {{0, "eng", "Ckayatb@40 apxub@45 TAR@93", 60}, {0, "rus+eng", "Скачать архив ТАВ@70", 90}},
         {"Скачать архив TAR"}},
        {"a Latin word at the left of an Arabic line, read as digits, comes last in reading order",
         1,
         {{0, "eng", "gzip@95 Jal@30", 50}, {0, "ara+eng", "م6021@60 تنزيل", 90}},
         {"تنزيل gzip"}},
        {"a Cyrillic word that looks Latin stays Cyrillic when its model reads it as surely",
         1,
         {{0, "eng", "Cnacn6o@50 Ok@96", 60}, {0, "rus+eng", "Спасибо Ок@96", 91}},
         {"Спасибо Ок"}},
        {"a window border at the crop's left edge is no character",
         1,
         {{0, "eng", "| Network Preferences", 94}},
         {"Network Preferences"}},
        {"a line cut by the bottom edge that nothing reads well is left out; a good one stays",
         3,
         {{0, "eng", "Network Preferences", 95},
          {1, "eng", "Export as PDF", 94},
          {2, "eng", "Incuffhiciant mamarv", 20},
          {2, "ara+eng", "اع وس Inciitficiant", 33},
          {2, "rus+eng", "лете А ль", 31}},
         {"Network Preferences", "Export as PDF"},
         {false, false, true}},
        {"a full line at the edge stays",
         2,
         {{0, "eng", "Network Preferences", 95}, {1, "eng", "Export as PDF", 94}},
         {"Network Preferences", "Export as PDF"},
         {true, true}},
        {"a speck is no line; numbers are a line in any script",
         3,
         {{0, "eng", "Export", 95}, {1, "eng", "-", 20}, {2, "eng", "12:45", 93}},
         {"Export", "12:45"}},
        {"lines of Latin in a Chinese capture keep their own script",
         2,
         {{0, "eng", "Open recent files", 95},
          {1, "eng", "FTFF", 30},
          {1, "chi_sim+eng", "打开文件", 93},
          {1, "chi_tra+eng", "打開文件", 80}},
         {"Open recent files", "打开文件"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        TableReader reader(c.table);
        RecognitionPlan plan = allScripts();
        plan.latinLanguages = c.latinLanguages;
        EXPECT_EQ(texts(chooseLines(reader, {c.lines, 400, c.atEdge}, plan)), c.expected);
    }
}

// Words placed by hand: a bar at the crop's edge is a border only when it stands apart.
TEST(LineChoiceTest, ABarApartAtTheEdgeIsABorderALetterCloseByIsNot) {
    struct Placed final : LineReader {
        LineReading line;
        std::vector<std::optional<LineReading>> read(
            const std::vector<LineProbe>& probes) override {
            return std::vector<std::optional<LineReading>>(probes.size(), line);
        }
    };
    struct Case {
        const char* situation;
        std::vector<WordReading> words;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a border on the left, apart", {{"|", 95, 0, 3}, {"Export", 95, 20, 80}}, "Export"},
        {"a border on the right, apart", {{"Export", 95, 20, 80}, {"]", 95, 396, 400}}, "Export"},
        {"an l split off a word at the right edge",
         {{"a", 95, 300, 320}, {"cance", 95, 330, 392}, {"l", 95, 394, 400}},
         "a cance l"},
        {"a bar in the middle of the line",
         {{"a", 95, 20, 40}, {"|", 95, 60, 64}, {"b", 95, 80, 100}},
         "a | b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Placed reader;
        reader.line.words = c.words;
        EXPECT_EQ(texts(chooseLines(reader, {1, 400, {}}, allScripts())),
                  std::vector<std::string>{c.expected});
    }
}

// The previous capture's script only decides what is read first: the same readings give the
// same text whatever the guess, and a sure first guess spares the other probes.
TEST(LineChoiceTest, FirstGuessSavesWorkButNeverDecides) {
    const std::vector<Read> table = {
        {0, "eng", "Mpuser", 58},        {0, "rus+eng", "Привет", 93}, {1, "eng", "Hactponkn", 61},
        {1, "rus+eng", "Настройки", 92}, {0, "ara+eng", "Mpuser", 40}, {1, "kor+eng", "Hact", 35},
    };
    for (Script guess : {Script::latin, Script::cyrillic, Script::arabic, Script::korean}) {
        SCOPED_TRACE(static_cast<int>(guess));
        TableReader reader(table);
        EXPECT_EQ(texts(chooseLines(reader, {2, 400, {}}, allScripts(guess))),
                  (std::vector<std::string>{"Привет", "Настройки"}));
        std::set<std::pair<std::size_t, ModelSet>> seen;
        for (const auto& p : reader.asked)
            EXPECT_TRUE(seen.insert({p.line, p.models}).second)
                << "line " << p.line << " read twice with " << p.models;
        // Read in Cyrillic first, these sure lines need no other reading.
        if (guess == Script::cyrillic) {
            for (const auto& p : reader.asked) {
                EXPECT_EQ(p.models, "rus+eng") << "a sure line was probed further";
            }
        }
    }
}

// After a Cyrillic capture, Latin lines that Cyrillic's models (English beside them) read
// surely as Latin go to English alone, not to every script.
TEST(LineChoiceTest, LatinLinesAfterAnotherScriptAreReadByEnglishOnly) {
    TableReader reader({{0, "rus+eng", "Downloaded 14 packages", 92},
                        {0, "eng", "Downloaded 14 packages", 95},
                        {1, "rus+eng", "Setting up nginx", 90},
                        {1, "eng", "Setting up nginx", 94}});
    RecognitionPlan plan = allScripts(Script::cyrillic);
    plan.latinLanguages.clear();
    EXPECT_EQ(texts(chooseLines(reader, {2, 400, {}}, plan)),
              (std::vector<std::string>{"Downloaded 14 packages", "Setting up nginx"}));
    for (const auto& p : reader.asked)
        EXPECT_TRUE(p.models == "rus+eng" || p.models == "eng") << p.models;
}

TEST(LineChoiceTest, CancelledChoiceDeliversNothingAndStopsReading) {
    class CancellingReader final : public LineReader {
      public:
        explicit CancellingReader(CancellationToken token) : token_(std::move(token)) {}
        std::vector<std::optional<LineReading>> read(
            const std::vector<LineProbe>& probes) override {
            ++rounds;
            token_.cancel();
            return std::vector<std::optional<LineReading>>(probes.size(), reading("Mpuser", 40));
        }
        int rounds = 0;

      private:
        CancellationToken token_;
    };
    CancellationToken token;
    CancellingReader reader(token);
    EXPECT_TRUE(chooseLines(reader, {3, 400, {}}, allScripts(), token).empty());
    EXPECT_EQ(reader.rounds, 1);
}

TEST(LineChoiceTest, MainScriptIsTheMostLinesScript) {
    const std::vector<ChosenLine> lines = {{"a", Script::latin, "eng", 90},
                                           {"б", Script::cyrillic, "rus+eng", 90},
                                           {"в", Script::cyrillic, "rus+eng", 90}};
    EXPECT_EQ(mainScript(lines), Script::cyrillic);
    EXPECT_EQ(mainScript({}), Script::latin);
}

}  // namespace
}  // namespace quillet
