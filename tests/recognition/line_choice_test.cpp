// The per-line choice of script, Chinese form, Latin language and clean-up, fed with tables of
// readings instead of Tesseract: each case lists what every model set reads on every line and
// the text expected.
#include "recognition/line_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

namespace quillet {
namespace {

// One word per space-separated piece, each with the line's confidence unless it names its own
// ("TAR@93"), laid out left to right from column 2 (or `left`), 10 columns a character unless the
// word names its own columns a character after its confidence ("RE@82/20"), and with the
// confidence of each character where it lists them last ("设置@93{99.5,97}").
LineReading reading(const std::string& text, float confidence, int left = 2) {
    // Words are placed while they are parsed: x holds the left column of the next word, so the
    // confidence, the width and the list of characters must all be taken off a word before its
    // length is counted. A text without words gives a reading with no words, which is not the same
    // as the missing reading TableReader returns for an absent row.
    LineReading r;
    std::istringstream words(text);
    std::string word;
    int x = left;
    while (words >> word) {
        // The defaults are set again for each word, so a number named by one word does not carry
        // over to the next: in "Configurar pagina@60" with 93 for the line, Configurar is read at
        // 93 and pagina at 60.
        float c = confidence;
        int columns = 10;
        std::vector<float> characterSureness;
        // The search for the brace begins at the "@", so a brace that belongs to the text stays
        // text: "{Е@70" is the two characters "{Е" at confidence 70. A word with no "@" is not
        // searched for a list at all.
        if (const auto brace = word.find('{', word.find('@'));
            word.find('@') != std::string::npos && brace != std::string::npos) {
            // The last number still has the closing brace behind it, which does no harm because
            // std::stof stops at the first character that is not part of a number: "97}" gives 97.
            std::istringstream list(word.substr(brace + 1));
            std::string one;
            while (std::getline(list, one, ',')) characterSureness.push_back(std::stof(one));
            // Cuts off the list first, so that what follows the "@" below is the confidence and
            // perhaps a width, nothing else: "设置@93{99.5,97}" becomes "设置@93".
            word.resize(brace);
        }
        if (const auto at = word.find('@'); at != std::string::npos) {
            // Copied before the word is cut at the "@" below, as the width behind the slash is
            // still to be read from it. For "82/20" std::stof stops at the slash and gives 82.
            const std::string sureness = word.substr(at + 1);
            c = std::stof(sureness);
            // A width of its own lets readings of different lengths cover the same ink. In the
            // GitHub case the Arabic model's first word has 8 characters of 7 columns, 2 to 58,
            // and its second 3 of 11, 68 to 101. Its third word then lies at 111 to 171, over the
            // two words "bol" and "J!" that the Arabic model with English has between 112 and 172.
            if (const auto slash = sureness.find('/'); slash != std::string::npos)
                columns = std::stoi(sureness.substr(slash + 1));
            word.resize(at);
        }
        // Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and are
        // skipped. "Привет" is 12 bytes but 6 characters, so it is 60 columns wide, as a
        // six-letter Latin word would be. Counting bytes would push Cyrillic and Chinese words
        // away from the Latin readings of the same ink.
        int characters = 0;
        for (unsigned char b : word) characters += (b & 0xC0) != 0x80;
        const int width = columns * characters;
        r.words.push_back({word, c, x, x + width, characterSureness});
        // The gap is 10 columns whatever the width of the characters. "RE@82/20" takes 2 to 42 and
        // the word after it begins at 52. Readings with as many characters in each word therefore
        // have their words at the same columns, and columns in the tables are worked out this way
        // by hand.
        x += width + 10;
    }
    return r;
}

// What a model set reads on a line, or on the piece of it between columns `left` and `right`.
struct Read {
    // Counted from 0, so a case of three lines has rows for 0, 1 and 2. The rows may stand in any
    // order.
    std::size_t line;
    // Compared as a whole when a probe is answered: "rus" and "rus+eng" are two different readers
    // with rows of their own, and a row for one does not answer a probe for the other.
    ModelSet models;
    // Words are listed from left to right as they lie in the image, which for Arabic is not the
    // order of reading. "report.docx" comes first in its row, at columns 2 to 112, and last in the
    // expected text.
    std::string text;
    // For words that name no confidence of their own. Rows whose words all name one give 0 here,
    // and the 0 is then unused; a word left without a number in such a row is read at 0.
    float confidence;
    // Both 0 stand for the whole line. A piece has to name exactly the columns the choice asks
    // for, which follow from the words of the earlier readings: "PDF&" lies at 2 to 42, and its
    // two pieces are rows for 2 to 30, the Latin word, and 30 to 42, the particle.
    int left = 0;
    int right = 0;
};

using ProbeKey = std::tuple<std::size_t, ModelSet, int, int>;
// Lets a probe and a table row meet on the same four values. The columns are part of the key, so
// two pieces of one line read by the same models are different probes, and a whole-line row does
// not stand in for a piece.
ProbeKey keyOf(const LineProbe& p) { return {p.line, p.models, p.left, p.right}; }

// Answers from a table; a probe the table lacks reads nothing. Records every probe.
class TableReader final : public LineReader {
  public:
    // All readings are built up front, so a probe is answered by a look-up and the same probe gets
    // the same answer in whatever round it comes.
    explicit TableReader(const std::vector<Read>& table) {
        // A later row with the same line, models and columns replaces an earlier one. A piece's
        // words are laid out from its own left edge, so their columns are those of the line: "커밋"
        // read on 42 to 72 begins at 42. Rows for whole lines begin at column 2.
        for (const auto& r : table)
            answers_[{r.line, r.models, r.left, r.right}] =
                reading(r.text, r.confidence, r.right > r.left ? r.left : 2);
    }
    // Gives one answer for each probe, in the order of the probes, since the caller can match them
    // by position only. A missing row has to keep its place as an empty answer: left out, it would
    // shift the answers behind it to the wrong lines.
    std::vector<std::optional<LineReading>> read(const std::vector<LineProbe>& probes) override {
        std::vector<std::optional<LineReading>> out;
        for (const auto& p : probes) {
            // The two vectors grow together, so that roundOf[k] belongs to asked[k]. Probes are
            // recorded whether or not the table has an answer, which lets a test see a needless
            // probe that changed no text.
            asked.push_back(p);
            roundOf.push_back(rounds);
            // Looked up with find, not with the index operator, which would add an empty reading
            // for a missing row and so turn "nothing was read" into "a line without words was
            // read".
            const auto it = answers_.find(keyOf(p));
            out.push_back(it == answers_.end() ? std::nullopt : std::optional(it->second));
        }
        // Raised after the probes are recorded, so the first call is round 0 and `rounds` ends as
        // the number of calls. Probes handed over in one call share a round.
        ++rounds;
        return out;
    }
    // Holds the probes of all rounds in the order they were asked. It is not cleared between
    // calls, so a test that wants the probes of one choice alone needs a new reader.
    std::vector<LineProbe> asked;
    std::vector<int> roundOf;  // of each probe asked: the how manieth call to read asked it
    int rounds = 0;
    // The first round a model set was asked in on a line; -1: never.
    int firstRound(std::size_t line, const ModelSet& models) const {
        // Stops at the first match, and probes are stored in order, so this is the earliest round.
        // Columns are not compared: a piece of the line read by these models counts as well as the
        // whole line.
        for (std::size_t k = 0; k < asked.size(); ++k)
            if (asked[k].line == line && asked[k].models == models) return roundOf[k];
        // Two model sets that were both never asked compare equal here, so a test that wants them
        // in the same round must also check that one of them was asked.
        return -1;
    }

  private:
    // Keyed by line, models and columns; the tuple's own ordering is all the map needs.
    std::map<ProbeKey, LineReading> answers_;
};

// The plan used throughout: each script with the models that try it, the accented languages and
// the script to begin with. It returns a fresh plan, which tests change before use. The default
// guess is Latin, so a test that names none runs as after a Latin capture.
RecognitionPlan allScripts(Script firstGuess = Script::latin) {
    RecognitionPlan plan;
    // The sets other than Latin's carry English with them. The tables also have rows for "rus",
    // "kor", "ara", "chi_sim" and "chi_tra" without English, which this plan does not name: the
    // choice asks for those by itself where English beside the model took a word. "커밋" in the
    // Korean case, for one, is found only in a row for "kor".
    plan.scripts = {{Script::arabic, "ara+eng"},
                    {Script::latin, "eng"},
                    {Script::cyrillic, "rus+eng"},
                    {Script::hanSimplified, "chi_sim+eng"},
                    {Script::hanTraditional, "chi_tra+eng"},
                    {Script::japanese, "jpn+eng"},
                    {Script::korean, "kor+eng"}};
    // Tests about other languages, Spanish or Dutch for example, replace this list, and tests
    // about scripts alone empty it. A language named here without rows in a table reads nothing
    // and so cannot win a line.
    plan.latinLanguages = {"fra", "deu", "tur"};
    plan.firstGuess = firstGuess;
    return plan;
}

// Keeps the text alone, so the comparisons say nothing about the script, models or confidence of a
// chosen line. Lines the choice left out are not in its result and leave no empty string here.
std::vector<std::string> texts(const std::vector<ChosenLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

// The last three members have defaults, so a case may end after the expected text. To reach a
// later member the ones before it must be written out, which is why cases with languages have an
// empty pair of braces for the edges. Empty braces for the languages would mean no languages, not
// the default three.
struct Case {
    const char* situation;
    // Given apart from the table because a line may have no row at all; it would then be a line
    // that nothing reads.
    std::size_t lines;
    // Need not cover all models of the plan. A probe without a row reads nothing, so a case lists
    // only the readings that bear on its point, including wrong ones that must lose.
    std::vector<Read> table;
    // May be shorter than `lines`. In the case of the line cut by the bottom edge there are three
    // lines and two texts, because the best reading of the third is only 33; a cut line that was
    // kept by mistake would show as an extra string.
    std::vector<std::string> expected;
    // One flag for each line when given. Being at the edge does not drop a line by itself: with
    // both flags set, lines read at 95 and 94 stay, and the Turkish line that English reads at 35
    // in one word stays since the Turkish model reads it at 96.
    std::vector<bool> atEdge = {};
    // Replaces the list of the plan for this case. The tests that build their own plan do not look
    // at this member.
    std::vector<std::string> latinLanguages = {"fra", "deu", "tur"};
    // The ink's marks of each line; none: not known.
    std::vector<std::optional<LineMarks>> marks = {};
};

// Each case is decided by its table alone, so an expected text can be traced back to rows. It is
// often put together from several of them: in "олег 10:02 0, 3,2" the word олег and the 3,2 come
// from the Cyrillic models with English, and 10:02 from English, though the Cyrillic set read
// 19:02 a point surer. Changing one confidence can therefore move one word and leave the others.
TEST(LineChoiceTest, ChoosesEachLinesScriptFormAndLanguage) {
    // The confidences are chosen close to the limits a case is about. With five lines and no
    // telling character, the Traditional form leads on two, 97 to 70 and 97 to 93, the Simplified
    // on two, 94 to 90 and 95 to 90, and one is within a point, 97 to 96. The count is a tie, so
    // the sums tell: 470 against 449 for the five lines, and all five become Traditional, even
    // those the Simplified model read surer.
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
        {"Traditional text: an ellipsis the Traditional model read as dashes after Chinese "
         "characters is the one the Simplified model read there",
         3,
         {{0, "eng", "4B", 20},
          {0, "chi_sim+eng", "网路設定", 95},
          {0, "chi_tra+eng", "網路設定", 90},
          {1, "eng", "ii", 20},
          {1, "chi_sim+eng", "另存新档…", 93},
          {1, "chi_tra+eng", "另存新檔---", 79},
          {2, "eng", "ii", 20},
          {2, "chi_sim+eng", "偏好设定…@70 3@80", 0},
          {2, "chi_tra+eng", "偏好設定-:@60 3-@80", 0}},
         {"網路設定", "另存新檔…", "偏好設定… 3-"}},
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
        {"no telling character, as many lines each way (one within a point): the form whose "
         "differing words read surer over all lines",
         5,
         {{0, "eng", "EEREEM", 42},
          {0, "chi_sim+eng", "正在检查更新", 70},
          {0, "chi_tra+eng", "正在檢查更新", 97},
          {1, "eng", "REM", 22},
          {1, "chi_sim+eng", "安装完成", 97},
          {1, "chi_tra+eng", "安裝完成", 96},
          {2, "eng", "ASE", 25},
          {2, "chi_sim+eng", "帐户管理", 94},
          {2, "chi_tra+eng", "帳戶管理", 90},
          {3, "eng", "BARE", 41},
          {3, "chi_sim+eng", "通知设定", 93},
          {3, "chi_tra+eng", "通知設定", 97},
          {4, "eng", "ou", 37},
          {4, "chi_sim+eng", "登出", 95},
          {4, "chi_tra+eng", "登出", 90}},
         {"正在檢查更新", "安裝完成", "帳戶管理", "通知設定", "登出"}},
        {"no telling character, as many lines each way by all words: a word whose only "
         "difference besides the form is the ellipsis the Traditional model read as a character "
         "says nothing, and the form most lines read better wins; the word ends in the ellipsis",
         4,
         {{0, "eng", "x", 20},
          {0, "chi_sim+eng", "复原", 95.4},
          {0, "chi_tra+eng", "復原", 96.6},
          {1, "eng", "x", 20},
          {1, "chi_sim+eng", "寻找", 90.5},
          {1, "chi_tra+eng", "尋找", 96},
          {2, "eng", "x", 20},
          {2, "chi_sim+eng", "贴上", 94.8},
          {2, "chi_tra+eng", "貼上", 92.6},
          {3, "eng", "x", 20},
          {3, "chi_sim+eng", "取代…", 74.4},
          {3, "chi_tra+eng", "取代汪", 61.1}},
         {"復原", "尋找", "貼上", "取代…"}},
        {"no telling character, as many lines each way by all words: nor does a word whose "
         "ellipsis the Traditional model left out, which it gets back",
         5,
         {{0, "eng", "x", 20},
          {0, "chi_sim+eng", "档案", 89},
          {0, "chi_tra+eng", "檔案", 96.6},
          {1, "eng", "x", 20},
          {1, "chi_sim+eng", "编辑", 93.4},
          {1, "chi_tra+eng", "編輯", 75.6},
          {2, "eng", "x", 20},
          {2, "chi_sim+eng", "检视", 89},
          {2, "chi_tra+eng", "檢視", 95.2},
          {3, "eng", "x", 20},
          {3, "chi_sim+eng", "另存新档…", 87.8},
          {3, "chi_tra+eng", "另存新檔", 71.7},
          {4, "eng", "x", 20},
          {4, "chi_sim+eng", "结束", 96.3},
          {4, "chi_tra+eng", "結束", 96.9}},
         {"檔案", "編輯", "檢視", "另存新檔…", "結束"}},
        {"no telling character: the lines vote by the confidences of the characters the two read "
         "differently, in their own forms or as other characters; a line within noise says "
         "nothing (Traditional text the Simplified model reads surer by words)",
         5,
         {{0, "eng", "x", 20},
          {0, "chi_sim+eng", "试算表和范本@68.5{98.9,99.0,99.0,97.4,89.3,99.5}", 0},
          {0, "chi_tra+eng", "試算表範本@94.7{99.6,99.6,99.6,98.8,99.5}", 0},
          {1, "eng", "x", 20},
          {1, "chi_sim+eng", "重新命名资料来@93.6{99.4,99.5,99.5,99.5,99.5,99.5,96.6}", 0},
          {1, "chi_tra+eng", "重新命名資料夾@93.9{99.6,99.5,99.5,99.4,99.5,98.6,99.0}", 0},
          {2, "eng", "x", 20},
          {2, "chi_sim+eng", "移至资源回收简@93.5{98.8,98.8,99.5,99.5,99.5,99.0,98.8}", 0},
          {2, "chi_tra+eng", "移至資源回收筒@91.3{98.9,99.6,99.6,99.5,98.8,99.0,95.9}", 0},
          {3, "eng", "x", 20},
          {3, "chi_sim+eng", "清理资源回收简@94.8{99.5,99.6,99.5,99.5,99.5,99.0,98.6}", 0},
          {3, "chi_tra+eng", "清理資源回收筒@92.7{99.2,99.5,99.6,99.6,98.6,98.9,97.8}", 0},
          {4, "eng", "x", 20},
          {4, "chi_sim+eng", "内容@92.8{99.0,98.9}", 0},
          {4, "chi_tra+eng", "內容@93.1{99.0,99.0}", 0}},
         {"試算表範本", "重新命名資料夾", "移至資源回收筒", "清理資源回收筒", "內容"}},
        {"no telling character: lines whose characters the two read within a point or two of "
         "each other say nothing, and one whose differing character one reads clearly surer "
         "tells the form",
         3,
         {{0, "eng", "x", 20},
          {0, "chi_sim+eng", "内存不足@92.0{99.0,98.9,99.0,99.0}", 0},
          {0, "chi_tra+eng", "內存不足@94.0{99.2,99.0,99.0,99.0}", 0},
          {1, "eng", "x", 20},
          {1, "chi_sim+eng", "页面设置@93.0{99.0,98.8,99.4,99.3}", 0},
          {1, "chi_tra+eng", "頁面設置@95.0{99.0,99.0,99.6,99.6}", 0},
          {2, "eng", "x", 20},
          {2, "chi_sim+eng", "最近使用的文档@94.6{99.0,99.0,98.7,99.3,99.6,99.5,99.5}", 0},
          {2, "chi_tra+eng", "最近使用的文檔@93.3{99.0,98.9,99.0,99.6,99.6,99.0,98.2}", 0}},
         {"内存不足", "页面设置", "最近使用的文档"}},
        {"no telling character: the lines vote by the confidences of the characters the two read "
         "differently (Simplified text the Traditional model reads surer by words)",
         5,
         {{0, "eng", "x", 20},
          {0, "chi_sim+eng", "证书无效@92.0{99.0,98.5,99.0,99.0} 已过期@96.7{99.5,99.6,99.5}", 0},
          {0, "chi_tra+eng", "證書無效已過期@81.3{99.4,95.5,98.3,95.5,97.3,99.6,99.5}", 0},
          {1, "eng", "x", 20},
          {1, "chi_sim+eng", "显示详细信息@83.9{99.3,99.6,99.5,99.5,94.2,99.5}", 0},
          {1, "chi_tra+eng", "是示詳細信息@86.1{95.2,98.0,99.3,99.4,99.5,98.2}", 0},
          {2, "eng", "x", 20},
          {2, "chi_sim+eng", "受信任的售发机构@49.6{97.1,88.9,96.5,99.0,85.0,60.9,99.0,98.7}", 0},
          {2, "chi_tra+eng", "受信任的領發機構@70.1{99.5,98.8,98.6,99.0,86.7,96.6,95.2,92.1}", 0},
          {3, "eng", "x", 20},
          {3, "chi_sim+eng", "注销访问权限@64.2{90.2,85.5,99.5,99.5,99.6,99.4}", 0},
          {3, "chi_tra+eng", "注銷訪問權限@56.3{81.1,77.0,96.3,96.6,99.4,99.3}", 0},
          {4, "eng", "x", 20},
          {4, "chi_sim+eng", "尚未保存更改@77.1{97.6,98.8,93.6,99.5,99.0,98.8}", 0},
          {4, "chi_tra+eng", "尚未保存更改@92.3{98.3,99.0,99.4,99.6,98.9,99.0}", 0}},
         {"证书无效已过期", "显示详细信息", "受信任的售发机构", "注销访问权限", "尚未保存更改"}},
        {"the form: words one model read as Latin and words read alike say nothing; a line the "
         "form's model does not read in Chinese gets the other's reading in the form's characters",
         2,
         {{0, "eng", "BH Android RR", 50},
          {0, "chi_sim+eng", "BH@57 Android@85 系统@96", 0},
          {0, "chi_tra+eng", "更新@96 Android@88 系統@92", 0},
          {1, "eng", "AR Wi-Fi", 50},
          {1, "chi_sim+eng", "连接到@95 Wi-Fi@92 网络@93", 0},
          {1, "chi_tra+eng", "連接到@91 Wi-Fi@96 AR@56", 0}},
         {"更新 Android 系统", "连接到 Wi-Fi 网络"}},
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
         "letters (a word in another case is another reading, an unsure one is not taken)",
         4,
         {{0, "eng", "Guardar los cambios", 95},
          {0, "spa", "Guardar los cambios", 95},
          {1, "eng", "Configurar pagina", 96},
          {1, "spa", "Configurar@66 página@96", 90},
          {2, "eng", "Documentos recientes", 96},
          {2, "spa", "documentos recientes", 90},
          {3, "eng", "Memoria insuficiente", 96},
          {3, "spa", "Memória@60 insuficiente@90", 0}},
         {"Guardar los cambios", "Configurar página", "Documentos recientes",
          "Memoria insuficiente"},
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
          {0, "tur", "İndirilenler@72 klasörü@96 x@10", 0},
          {1, "eng", "Sifreyi@92 degistir@80", 86},
          {1, "fra", "Sifreyi@92 deÿistir@47", 70},
          {1, "tur", "Şifreyi@71 değiştir@96", 0},
          {2, "eng", "ice@92 aktarma@92 basarisiz@68", 80},
          {2, "fra", "ice@90 aktarma@85 basarisiz@60", 80},
          {2, "tur", "İçe@40 aktarma@88 başarısız@90", 81}},
         {"İndirilenler klasörü", "Şifreyi değiştir", "İçe aktarma başarısız"}},
        {"one function word (Spanish \"al\") names the language only when no model reads the "
         "least sure line better",
         2,
         {{0, "eng", "Ekran goruntusu al", 92},
          {0, "spa", "Ekran gorúntúsú@52 al", 80},
          {0, "tur", "Ekran görüntüsü al", 95},
          {1, "eng", "Disa@88 aktariliyor:@78 %45@90", 0},
          {1, "spa", "Disa aktariliyor: %45", 89},
          {1, "tur", "Dışa aktarılıyor: %45", 95}},
         {"Ekran görüntüsü al", "Dışa aktarılıyor: %45"},
         {},
         {"spa", "tur"}},
        {"one function word gives its language the lead among models that read the least sure "
         "line about as well",
         2,
         {{0, "eng", "Nicht genigend@13 Arbeitsspeicher", 91},
          {0, "deu", "Nicht genügend Arbeitsspeicher", 91},
          {0, "por", "Nicht genúgend Arbeitsspeicher", 92},
          {1, "eng", "Seite einrichten", 93},
          {1, "deu", "Seite einrichten", 93},
          {1, "por", "Seite einrichten", 93}},
         {"Nicht genügend Arbeitsspeicher", "Seite einrichten"},
         {},
         {"deu", "por"}},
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
        {"a Cyrillic file name with a Latin extension: the Cyrillic part from the Cyrillic "
         "model, the extension from English",
         1,
         {{0, "eng", "$@92 rm@93 4YepHoBuK.odt@43", 0},
          {0, "rus+eng", "$@93 rm@93 черновик.@92 о9т@12", 0}},
         {"$ rm черновик.odt"}},
        {"a Cyrillic file name English beside the Cyrillic model took whole: the Cyrillic part "
         "from the Cyrillic model alone",
         2,
         {{0, "rus+eng", "Нет такого файла", 96},
          {1, "eng", "rm:@93 HeBO3MOKHO@85 ‘YepHoBuK.odt':@29", 0},
          {1, "rus+eng", "rm:@93 невозможно@96 ‘YepHoBuK.odt':@29", 0},
          {1, "rus", "гт:@91 невозможно@96 ‘черновик.о9т':@12", 0}},
         {"Нет такого файла", "rm: невозможно ‘черновик.odt':"}},
        {"digits in a Cyrillic line from the model that reads them surest, punctuation aside; "
         "English's letters for digits unless clearly less sure",
         1,
         {{0, "eng", "ls@85 oner@60 10:02@92 0,@26 3.2@95", 0},
          {0, "rus+eng", "1$@88 олег@96 19:02@93 9,@65 3,2@90", 0},
          {0, "kor+eng", "ls@85 oner@60 10:02@90 0,@93 3.2@95", 0}},
         {"ls олег 10:02 0, 3,2"}},
        {"a number the other models read as the Cyrillic models with English do is kept, though "
         "the Cyrillic model alone reads it otherwise about as surely",
         1,
         {{0, "eng", "oner@60 10:02@93 gek@50", 0},
          {0, "rus+eng", "олег@96 10:02@93 дек@60", 0},
          {0, "rus", "олег@96 19:02@89 дек@60", 0}},
         {"олег 10:02 дек"}},
        {"a Cyrillic line whose sure Cyrillic words the Latin readings read as less sure Latin "
         "words stays Cyrillic, however surely an accented model reads the rest",
         1,
         {{0, "eng", "oner@89 oner@92 3120@97 gek@42 oTY4éT.txt@0", 0},
          {0, "rus+eng", "олег@96 олег@97 3120@97 дек@97 отчёт.txt@19", 0},
          {0, "deu", "oner@91 oner@92 3120@96 gek@88 oruêrt.txt@53", 0}},
         {"олег олег 3120 дек отчёт.txt"}},
        {"a Cyrillic file name the Latin readings read with its small Cyrillic letters as capitals",
         1,
         {{0, "eng", "$@92 rm@93 wepHoBMK.odt@24", 0},
          {0, "ara+eng", "$@92 rm@93 WepHOBMK.odt@60", 0},
          {0, "rus+eng", "$@97 rm@93 черновик@40 .оаЕ@10", 0}},
         {"$ rm черновик.odt"}},
        {"a Cyrillic file name's ending the Cyrillic model reads surely as look-alike letters of "
         "English's ending is English's; whether the line is Cyrillic its own letters tell",
         2,
         {{0, "eng", "$@81 python3@90 ckpunt.py@6", 0},
          {0, "rus+eng", "$@93 python3@90 скрипт.ру@90", 0},
          {1, "eng", "File@90 \"\"cxpunt.py\",@46 line@97 3,@97 in@93 <module>@93", 0},
          {1, "rus+eng", "File@90 \"скрипт.ру\",@88 line@97 3,@97 in@93 <module>@93", 0}},
         {"$ python3 скрипт.py", "File \"скрипт.py\", line 3, in <module>"}},
        {"a Cyrillic file name the Arabic set read as digits around a stray Arabic letter",
         1,
         {{0, "eng", "$@92 rm@93 wepHoBUuK.odt@15", 0},
          {0, "rus+eng", "$@96 rm@93 черновик.@9 оае@9", 0},
          {0, "ara+eng", "5@84 rm@93 1172230@55 8111@61 .@90 غ00@56", 0}},
         {"$ rm черновик.odt"}},
        {"signs of a Latin line another script's set read, from English or the Cyrillic models "
         "where they read them surer; not from the Arabic set, which reads signs as its digits",
         1,
         {{0, "eng", "$@92 tar@93 ezf@55", 0},
          {0, "ara+eng", "5@95 tar@93 czf@80", 0},
          {0, "rus+eng", "$@97 tar@93 czf@60", 0},
          {0, "chi_sim+eng", "5@98 tar@60 czf@60", 0}},
         {"$ tar czf"}},
        {"where most lines are Cyrillic, a line English read surely as Latin is read in Cyrillic",
         3,
         {{0, "eng", "Nporpecc@40", 0},
          {0, "rus+eng", "Прогресс", 95},
          {1, "eng", "utoro@88 12@97", 0},
          {1, "rus+eng", "итого@94 12@96", 0},
          {2, "eng", "Tepmnnan@30", 0},
          {2, "rus+eng", "Терминал", 94}},
         {"Прогресс", "итого 12", "Терминал"}},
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
        {"a cut line at the top edge that the Chinese model reads surely as strokes is left out; "
         "a separator of dashes stays",
         3,
         {{0, "eng", "ee ae", 30},
          {0, "chi_sim+eng", "一--了一-一-了 -一 -一一一 - 一", 74},
          {1, "eng", "Details weergeven", 92},
          {2, "eng", "--------", 90}},
         {"Details weergeven", "--------"},
         {true, false, true}},
        {"a line at the edge of accented words English reads unsurely: an accented model reads "
         "it surely, so it was not cut",
         2,
         {{0, "eng", "Yazdirma@89 6nizlemesi@35", 0},
          {0, "fra", "Yazdirma@80 onizlemesi@40", 0},
          {0, "tur", "Yazdırma önizlemesi", 96},
          {1, "eng", "Sayfa yapisi", 90},
          {1, "tur", "Sayfa yapısı", 96}},
         {"Yazdırma önizlemesi", "Sayfa yapısı"},
         {true, false}},
        {"a full line at the edge stays",
         2,
         {{0, "eng", "Network Preferences", 95}, {1, "eng", "Export as PDF", 94}},
         {"Network Preferences", "Export as PDF"},
         {true, true}},
        {"a speck is no line; numbers are a line in any script",
         3,
         {{0, "eng", "Export", 95}, {1, "eng", "-", 20}, {2, "eng", "12:45", 93}},
         {"Export", "12:45"}},
        {"a Chinese line that English beside every model reads as Latin: Chinese alone reads it",
         3,
         {{0, "eng", "RAPER", 29},
          {0, "chi_sim+eng", "无法储存档案", 91},
          {0, "chi_tra+eng", "無法儲存檔案", 97},
          {1, "eng", "FERS", 44},
          {1, "chi_sim+eng", "FERS", 44},
          {1, "chi_tra+eng", "FERS", 44},
          {1, "spa", "HERE", 55},
          {1, "chi_sim", "列印预壳", 69},
          {1, "chi_tra", "列印預覽", 63},
          {2, "eng", "FUKIN", 1},
          {2, "chi_sim+eng", "字型大小", 96},
          {2, "chi_tra+eng", "字型大小", 96}},
         {"無法儲存檔案", "列印預覽", "字型大小"}},
        {"a short Korean line is not taken for accented Latin",
         2,
         {{0, "eng", "ojos 24", 35},
          {0, "kor+eng", "이메일 주소", 96},
          {1, "eng", "Hol", 56},
          {1, "kor+eng", "확인", 71},
          {1, "tur", "gel", 78}},
         {"이메일 주소", "확인"}},
        {"an Arabic line with a Latin word: the sure Arabic words make it Arabic, and Arabic "
         "alone reads the word English took",
         2,
         {{0, "eng", "report.docx@93 pusl)@70 Aas@61", 0},
          {0, "ara+eng", "report.docx@92 باسم@91 Aas@91", 0},
          {0, "ara", "ءع1.00م0مع,@33 باسم@91 حفظ@91", 0},
          {1, "eng", "Gmail@92 jac@69 supill@19", 0},
          {1, "ara+eng", "Gmail@96 عبر@93 البريد@90", 0}},
         {"حفظ باسم report.docx", "البريد عبر Gmail"}},
        {"an Arabic line the Chinese model reads as unsure Chinese characters, which no East "
         "Asian model reads surely, is read by the Arabic models too",
         1,
         {{0, "eng", "lS@0 931@20 Leabiy@0", 0},
          {0, "chi_sim+eng", "5@18 司Ba@3 人己且六@4", 0},
          {0, "chi_tra+eng", "人UsaUby@22 uu@42", 0},
          {0, "jpn+eng", "っ5@33 らaLs@39 の@48", 0},
          {0, "kor+eng", "lS@0 총@40", 0},
          {0, "ara+eng", "الملف@91 نسخ@92 تعذر@90", 0}},
         {"تعذر نسخ الملف"}},
        {"an Arabic word English beside the Arabic model read as two Latin ones: Arabic alone "
         "reads it whole",
         1,
         {{0, "eng", "GitHub@93 ,))@10 bol@50 yl@43 ai@32", 0},
          {0, "ara+eng", "GitHub@97 إلى@93 bol@77 J!@66 نسخ@67", 0},
          {0, "ara", "ط1ا1)11)@52/7 إلى@93/11 الرابط@92 نسخ@67", 0}},
         {"نسخ الرابط إلى GitHub"}},
        {"as many Arabic lines as Latin ones: Arabic leads, and an Arabic line with Latin words "
         "that English's nonsense narrowly beat is Arabic",
         4,
         {{0, "eng", "Excel@91 94@78 calall@49 aial@91", 0},
          {0, "chi_sim+eng", "Excel@91 94@78 valojl@82 aial@91", 0},
          {0, "ara+eng", "Excel@87 في@95 الملف@74 aial@90", 0},
          {1, "eng", "Gmail@92 jac@69 supill@19", 0},
          {1, "ara+eng", "Gmail@96 عبر@93 البريد@90", 0},
          {2, "eng", "Ul@15 Windows@93 Cuaai@22", 0},
          {2, "ara+eng", "الآن@90 Windows@95 تحديث@92", 0},
          {3, "eng", "Save file", 95}},
         {"aial الملف في Excel", "البريد عبر Gmail", "تحديث Windows الآن", "Save file"}},
        {"short words of Cyrillic look-alikes are no Cyrillic line",
         2,
         {{0, "eng", "EEREEM", 42},
          {0, "chi_tra+eng", "連接到 Wi-Fi 網路", 95},
          {0, "chi_sim+eng", "连接到 Wi-Fi 网路", 90},
          {1, "eng", "#£ Chrome PH", 50},
          {1, "rus+eng", "{Е@70 Chrome@80 ВА@75", 0},
          {1, "chi_tra+eng", "在@39 Chrome@39 中開啟@93", 0},
          {1, "chi_sim+eng", "在@21 Chrome@21 中开启@70", 0}},
         {"連接到 Wi-Fi 網路", "在 Chrome 中開啟"}},
        {"a Chinese line both forms read alike as surely is Simplified",
         1,
         {{0, "eng", "FRR", 30},
          {0, "chi_sim+eng", "下载完成", 95},
          {0, "chi_tra+eng", "下載完成", 95.4}},
         {"下载完成"}},
        {"Korean lines with Latin words: a word read with the Hangul after it is split where "
         "English reads the Latin word and another beside it, and digits give way to letters "
         "English reads surely; a Latin word the Korean reading has right stays against its "
         "particle",
         3,
         {{0, "eng", "Google@97 BOS@2 219!@62", 0},
          {0, "kor+eng", "(6008!6계정으로@70 로그인@96", 0},
          {1, "eng", "USB@97 ZA]@14 ALU7|@4", 0},
          {1, "kor+eng", "458@93 장치@96 꺼내기@97", 0},
          {2, "eng", "Google@97 BOS@2", 0},
          {2, "kor+eng", "Google계정으로@80", 0}},
         {"Google 계정으로 로그인", "USB 장치 꺼내기", "Google계정으로"}},
        {"Korean words English beside the Korean model read as Latin nonsense are read on their "
         "own by the Korean model, where English reads no sure Latin word; Latin letters the "
         "Korean model reads as signs beside Hangul are not taken: a Latin word with a particle "
         "is read in two pieces, the Latin word by English and the particle by the Korean model",
         4,
         {{0, "eng", "Git@94 AG!@57 7|=@48 27@0", 0},
          {0, "kor+eng", "Git@94 AG!@57 기록@97 보기@97", 0},
          {0, "kor", "61【커및@42 기록@97 보기@97", 0},
          {0, "kor", "커밋", 93, 42, 72},
          {1, "eng", "Zoom@93 3|9|@40 #t7}@41", 0},
          {1, "kor+eng", "Zoom@93 Ot@77 St@68", 0},
          {1, "kor", "안", 90, 52, 72},
          {1, "kor", "함", 92, 82, 102},
          {1, "kor", "줌", 95, 2, 42},
          {2, "eng", "PDF&@84 LHStLy7]---@22", 0},
          {2, "kor+eng", "PDF&@84 내보내기…@93", 0},
          {2, "kor", "『마로", 91, 2, 42},
          {2, "eng", "PDF", 97, 2, 30},
          {2, "kor", "로", 90, 30, 42},
          {3, "eng", "PDF@0 LHS@22", 0},
          {3, "kor+eng", "『매로@77 내보내기…@93", 0},
          {3, "eng", "PDF", 95, 2, 20},
          {3, "kor", "로", 93, 20, 32}},
         {"Git 커밋 기록 보기", "Zoom 안 함", "PDF로 내보내기…", "PDF로 내보내기…"}},
        {"a line of a mostly Korean capture read as a Latin word and nonsense is Korean where "
         "the Korean model alone reads the nonsense as a Korean word",
         3,
         {{0, "eng", "ABLE 219!", 40},
          {0, "kor+eng", "계정으로 로그인", 95},
          {1, "eng", "Bluetooth@96 #7]@70", 0},
          {1, "kor+eng", "Bluetooth@96 #7]@70", 0},
          {1, "kor", "6614666001켜기", 30},
          {1, "kor", "켜기", 90, 102, 132},
          {2, "eng", "2B 2A", 30},
          {2, "kor+eng", "회의 참가", 96}},
         {"계정으로 로그인", "Bluetooth 켜기", "회의 참가"}},
        {"where most lines are Korean, a line the Korean models read with a sure Korean word is "
         "Korean, however unsurely they read the Latin word beside it",
         3,
         {{0, "eng", "ABLE 219!", 40},
          {0, "kor+eng", "계정으로 로그인", 95},
          {1, "eng", "Firefox@0 SLH7]@30", 0},
          {1, "kor+eng", "Firefox@0 보내기@96", 0},
          {1, "chi_sim+eng", "Firefox@80 怪呈U7|@50", 0},
          {2, "eng", "2B 2A", 30},
          {2, "kor+eng", "회의 참가", 96}},
         {"계정으로 로그인", "Firefox 보내기", "회의 참가"}},
        {"a Latin word inside a Korean line that neither model read is English's where English "
         "alone reads it surely on its own, but not a number read as letters or a word with a "
         "sign; digits are read on their own where English reads a word",
         4,
         {{0, "eng", "Dights@5 SRS@26", 0},
          {0, "kor+eng", "016@24 파일을@93 열@92", 0},
          {0, "kor", "며8", 71, 2, 32},
          {0, "eng", "Dlg", 93, 2, 32},
          {1, "eng", "HIE|@30 85%@70 SS@20", 0},
          {1, "kor+eng", "배터리@96 85%@90 남음@97", 0},
          {1, "kor", "85%", 88, 42, 72},
          {1, "eng", "B5%", 90, 42, 72},
          {2, "eng", "Firefox=@60 SLH7]@30", 0},
          {2, "kor+eng", "Firefox=@60 보내기@96", 0},
          {2, "eng", "Firefox=", 89, 2, 82},
          {2, "eng", "Firefox", 95, 2, 72},
          {2, "kor", "로", 90, 72, 82},
          {3, "eng", "Zoom@93 3|2|@34 #7}@66", 0},
          {3, "kor+eng", "20001@95 회의@95 참가@97", 0},
          {3, "eng", "Zoom", 96, 2, 52}},
         {"Dlg 파일을 열", "배터리 85% 남음", "Firefox로 보내기", "Zoom 회의 참가"}},
        {"a Chinese word read with the Latin word after it is split where English breaks them",
         1,
         {{0, "eng", "B@57 Android@88 RK@40", 0},
          {0, "chi_sim+eng", "更新Android@90 系统@96", 0},
          {0, "chi_tra+eng", "更新Android@89 系統@92", 0}},
         {"更新 Android 系统"}},
        {"lines with Latin words vote for a form by the words the two read differently",
         4,
         {{0, "eng", "EEE Wi-Fi AR", 40},
          {0, "chi_sim+eng", "连接到@95 Wi-Fi@92 网络@93", 0},
          {0, "chi_tra+eng", "連接到@91 Wi-Fi@96 AR@56", 0},
          {1, "eng", "# Safari FAB", 40},
          {1, "chi_sim+eng", "在@96 Safari@90 中打开@96", 0},
          {1, "chi_tra+eng", "在@96 Safari@92 中打開@92", 0},
          {2, "eng", "BH Android RK", 40},
          {2, "chi_sim+eng", "BH@57 Android@85 系统@96", 0},
          {2, "chi_tra+eng", "更新@96 Android@88 系統@92", 0},
          {3, "eng", "BR Microsoft KP", 40},
          {3, "chi_sim+eng", "登录@93 Microsoft@68 账户@96", 0},
          {3, "chi_tra+eng", "登錄@87 Microsoft@83 KP@87", 0}},
         {"连接到 Wi-Fi 网络", "在 Safari 中打开", "更新 Android 系统", "登录 Microsoft 账户"}},
        {"a line of Chinese characters alone among Japanese lines is read as Japanese",
         3,
         {{0, "eng", "XXX", 20},
          {0, "jpn+eng", "メールアドレス", 95},
          {1, "eng", "XXX", 20},
          {1, "jpn+eng", "もう一度入力", 94},
          {2, "eng", "HE", 30},
          {2, "jpn+eng", "確認", 90},
          {2, "chi_sim+eng", "确认", 92},
          {2, "chi_tra+eng", "確認", 91}},
         {"メールアドレス", "もう一度入力", "確認"}},
        {"a Chinese reading far surer than the Japanese one with hiragana, among Japanese lines",
         3,
         {{0, "eng", "XXX", 20},
          {0, "jpn+eng", "証明書が無効です", 95},
          {1, "eng", "fame nieve", 36},
          {1, "jpn+eng", "信頼された認証選", 61},
          {1, "chi_sim+eng", "信顿立机万认证局", 85},
          {1, "chi_tra+eng", "信賴訊扎左認証局", 55},
          {2, "eng", "XXX", 20},
          {2, "jpn+eng", "アクセスを取り消す", 94}},
         {"証明書が無効です", "信頼された認証選", "アクセスを取り消す"}},
        {"Chinese characters the Chinese models read far surer than the Japanese one read alike",
         3,
         {{0, "eng", "PBEM", 3},
          {0, "jpn+eng", "新規作成", 78},
          {0, "chi_sim+eng", "新规作成", 95},
          {0, "chi_tra+eng", "新規作成", 92},
          {1, "eng", "XXX", 20},
          {1, "jpn+eng", "最近使った項目", 95},
          {2, "eng", "XXX", 20},
          {2, "jpn+eng", "すべて選択", 94}},
         {"新規作成", "最近使った項目", "すべて選択"}},
        {"lines of Latin in a Chinese capture keep their own script",
         2,
         {{0, "eng", "Open recent files", 95},
          {1, "eng", "FTFF", 30},
          {1, "chi_sim+eng", "打开文件", 93},
          {1, "chi_tra+eng", "打開文件", 80}},
         {"Open recent files", "打开文件"}},
        {"an accented Latin line the Cyrillic models won among Latin lines",
         3,
         {{0, "eng", "Datei nicht gefunden", 95},
          {1, "eng", "Drucker hinzuflgen", 55},
          {1, "rus+eng", "Drucker Птхи деп", 83},
          {1, "deu", "Drucker hinzufügen", 90},
          {2, "eng", "Seite einrichten", 94}},
         {"Datei nicht gefunden", "Drucker hinzufügen", "Seite einrichten"}},
        {"an accented Latin line the Arabic set won among Latin lines",
         3,
         {{0, "eng", "PDF olarak disa aktar", 91},
          {0, "tur", "PDF olarak dışa aktar", 95},
          {1, "eng", "Sayfa yapisi", 42},
          {1, "ara+eng", "Sayfa ا5ام3لا", 74},
          {1, "tur", "Sayfa yapısı", 96},
          {2, "eng", "Son kullanilan belgeler", 91},
          {2, "tur", "Son kullanılan belgeler", 96}},
         {"PDF olarak dışa aktar", "Sayfa yapısı", "Son kullanılan belgeler"}},
        {"ink without marks English missed: no accented model is tried",
         1,
         {{0, "eng", "Recent Documents", 90}, {0, "fra", "Récent Documents", 96}},
         {"Recent Documents"},
         {},
         {"fra", "deu", "tur"},
         {LineMarks{20, {}, {}}}},
        {"the accented reading that accounts for the ink's marks wins at English's confidence",
         1,
         {{0, "eng", "Configurar pagina", 96},
          {0, "spa", "Configurar página", 96},
          {0, "deu", "Configurar pägina", 93}},
         {"Configurar página"},
         {},
         {"spa", "deu"},
         {LineMarks{20, {{68, 72}, {123, 127}, {145, 149}}, {}}}},
        {"a file name's ending is in small letters: a capital I between them is a small l",
         2,
         {{0, "eng", "Excel template (*.xItx)", 93}, {1, "eng", "Share on LinkedIn", 94}},
         {"Excel template (*.xltx)", "Share on LinkedIn"},
         {},
         {"fra"},
         {LineMarks{20, {}, {}}, LineMarks{20, {}, {}}}},
        {"a small i in a file name's ending whose dot the ink does not show, where it shows "
         "the dot of another word's i, is a small l",
         3,
         {{0, "eng", "Modello di foglio (*.xitx)", 93},
          {1, "eng", "Open notes.txit", 94},
          {2, "eng", "Archive (*.zip)", 94}},
         {"Modello di foglio (*.xltx)", "Open notes.txit", "Archive (*.zip)"},
         {},
         {"fra"},
         {LineMarks{20, {{95, 98}, {155, 158}}, {}}, LineMarks{20, {{135, 138}}, {}},
          LineMarks{20, {}, {}}}},
        {"no function words: an accented word whose marks the ink shows where English's word "
         "lacks them names the language, though the line reads less surely",
         1,
         {{0, "eng", "Geinstalleerde@91 programma’s@91", 0},
          {0, "deu", "Geinstalleerde@92 programma’s@83", 0},
          {0, "nld", "Geïnstalleerde@89 programma’s@78", 0}},
         {"Geïnstalleerde programma’s"},
         {},
         {"deu", "nld"},
         {LineMarks{20, {{23, 26}, {28, 31}}, {}}}},
        {"the least sure marked lines are the trial: a language whose reading leaves ink below "
         "plain letters unexplained loses to one that reads it as cedillas",
         2,
         {{0, "eng", "Gecmisi@70 temizle@93", 0},
          {0, "deu", "Gecmisi@93 temizle@93", 0},
          {0, "tur", "Geçmişi@90 temizle@90", 0},
          {1, "eng", "Yakinlastirmay!@40 sifirla@90", 0},
          {1, "deu", "Yakınlastırmayı@92 sıfırla@92", 0},
          {1, "tur", "Yakınlaştırmayı@88 sıfırla@90", 0}},
         {"Geçmişi temizle", "Yakınlaştırmayı sıfırla"},
         {},
         {"deu", "tur"},
         {LineMarks{20, {{45, 48}, {65, 68}, {115, 118}}, {{24, 30}, {54, 60}}}, std::nullopt}},
        {"of the trial lines, the language that reads most of them best wins, though one word "
         "it reads badly makes its lines less sure on average",
         3,
         {{0, "eng", "Planilha@92 de@93 calculo@89 (*.xIsx)@20", 0},
          {0, "deu", "Planilha@92 de@93 cälculo@92 (*.xIsx)@85", 0},
          {0, "por", "Planilha@96 de@96 cálculo@93 (*.xlsx)@13", 0},
          {1, "eng", "Conexao@65 perdida@91", 0},
          {1, "deu", "Conexäo@92 perdida@93", 0},
          {1, "por", "Conexão@97 perdida@97", 0},
          {2, "eng", "Opc6es@40 de@94 idioma@95", 0},
          {2, "deu", "Opcöes@84 de@93 idioma@88", 0},
          {2, "por", "Opções@96 de@96 idioma@96", 0}},
         {"Planilha de cálculo (*.xlsx)", "Conexão perdida", "Opções de idioma"},
         {},
         {"deu", "por"}},
        {"the language's reading keeps English's numbers and signs, and English's surer word of "
         "plain letters where it reads other plain letters",
         2,
         {{0, "eng", "Disa@88 aktariliyor:@78 %45@90", 0},
          {0, "tur", "Dışa@97 aktarılıyor:@96 9645@96", 0},
          {1, "eng", "Onbellegi@86 bosalt@93 kaydet@93", 0},
          {1, "tur", "Önbelleği@93 boşalt@96 kayded@80", 0}},
         {"Dışa aktarılıyor: %45", "Önbelleği boşalt kaydet"},
         {},
         {"tur"}},
        {"an accented word the language reads unsurely is taken where the ink shows its marks",
         2,
         {{0, "eng", "Dosya ve bir klasor@83", 0},
          {0, "tur", "Dosya ve bir klasör@96", 0},
          {1, "eng", "Kisisel@93 ayarlar@93", 0},
          {1, "tur", "Kişisel@60 ayarlar@80", 0}},
         {"Dosya ve bir klasör", "Kişisel ayarlar"},
         {},
         {"tur"},
         {std::nullopt, LineMarks{20, {{15, 18}, {55, 58}}, {{34, 40}}}}},
        {"a French and a German line: the trial's languages read each line, and a line takes the "
         "one that reads it surely with a letter the crop's language does not write",
         2,
         {{0, "eng", "Réunion@93 déplacée@93 a@93 jeudi@91", 0},
          {0, "fra", "Réunion@96 déplacée@96 à@96 jeudi@97", 0},
          {0, "deu", "Reunion@93 deplacee@31 ä@88 jeudi@91", 0},
          {0, "nld", "Réunion@93 déplacée@91 à@92 jeudi@97", 0},
          {1, "eng", "GroBe:@25 12@97 MB,@93 geandert@91 am@97 Montag@96", 0},
          {1, "fra", "Grôke:@8 12@97 MB,@93 geändert@91 am@93 Montag@91", 0},
          {1, "deu", "Größe:@96 12@97 MB,@96 geändert@96 am@97 Montag@97", 0},
          {1, "nld", "GröBe:@65 12@96 MB,@90 geändert@92 am@96 Montag@97", 0}},
         {"Réunion déplacée à jeudi", "Größe: 12 MB, geändert am Montag"},
         {},
         {"fra", "deu", "nld"}},
        {"a Turkish line the French of the crop's function words reads worse than English, its "
         "ink showing marks English's reading lacks, has a trial of its own",
         2,
         {{0, "eng", "Toplanti@91 saat@93 Ucte@91 basliyor.@92", 0},
          {0, "fra", "Toplanti@81 saat@91 ücçte@43 basliyor.@59", 0},
          {0, "deu", "Toplanti@88 saat@91 Ucte@80 basliyor.@90", 0},
          {0, "tur", "Toplantı@96 saat@96 üçte@95 başlıyor.@96", 0},
          {1, "eng", "Le rendez-vous est confirme pour mardi@91", 0},
          {1, "fra", "Le rendez-vous est confirmé pour mardi@95", 0}},
         {"Toplantı saat üçte başlıyor.", "Le rendez-vous est confirmé pour mardi"}},
    };
    // Some rows turn on single columns. In "Modello di foglio (*.xitx)" the i of "di" lies at 92
    // to 102 and that of "foglio" at 152 to 162, and the ink has dots at 95 and 155. The i in the
    // ending lies at 222 to 232 and has none, so it is an l. In "notes.txit" the i at 132 to 142
    // has its dot at 135 and stays.
    for (const auto& c : cases) {
        // Names the case in the message of a failed check; without it a failure would show two
        // lists of text and not which row set they belong to.
        SCOPED_TRACE(c.situation);
        // A new reader for each case, since both its answers and its record of probes belong to
        // one table.
        TableReader reader(c.table);
        RecognitionPlan plan = allScripts();
        // Must be set before the choice runs. A Spanish or Portuguese row would otherwise go
        // unread, because the plan's own list has French, German and Turkish only.
        plan.latinLanguages = c.latinLanguages;
        // The marks are matched to letters by column. For "Geçmişi temizle" the ink above lies at
        // 45, 65 and 115, over the three i's, and the ink below at 24 to 30 and 54 to 60, under
        // the letters at 22 to 32 and 52 to 62. Turkish reads those as ç and ş and accounts for
        // it; German reads a plain c and s there, and loses although it is surer, 93 to 90.
        EXPECT_EQ(texts(chooseLines(reader, {c.lines, 400, c.atEdge, c.marks}, plan)), c.expected);
    }
}

// Words placed by hand: a bar at the crop's edge is a border only when it stands apart.
TEST(LineChoiceTest, ABarApartAtTheEdgeIsABorderALetterCloseByIsNot) {
    // Answers from fixed words instead of a table, because the gaps between words matter here and
    // `reading` sets 10 columns between all words.
    struct Placed final : LineReader {
        LineReading line;
        std::vector<std::optional<LineReading>> read(
            const std::vector<LineProbe>& probes) override {
            // Returns a copy for each probe and does not look at the models or columns, so all
            // models agree and the choice between them cannot affect the outcome. What is left to
            // test is the treatment of words at the edges.
            return std::vector<std::optional<LineReading>>(probes.size(), line);
        }
    };
    // Hides the Case of the surrounding namespace inside this test: words with their columns take
    // the place of a table, and there is one line.
    struct Case {
        const char* situation;
        std::vector<WordReading> words;
        std::string expected;
    };
    // The distance to the neighbour decides, not the shape. The bar at 0 to 3 has 17 columns
    // before Export and is dropped. The l at 394 to 400 has only 2 after "cance" and stays, though
    // both touch an edge. The bar at 60 to 64 stands apart on both sides but far from either edge,
    // and stays. A brace or parenthesis alone on its line has no neighbour to stand apart from,
    // and stays too.
    const std::vector<Case> cases = {
        {"a border on the left, apart", {{"|", 95, 0, 3}, {"Export", 95, 20, 80}}, "Export"},
        {"a border on the right, apart", {{"Export", 95, 20, 80}, {"]", 95, 396, 400}}, "Export"},
        {"an l split off a word at the right edge",
         {{"a", 95, 300, 320}, {"cance", 95, 330, 392}, {"l", 95, 394, 400}},
         "a cance l"},
        {"a bar in the middle of the line",
         {{"a", 95, 20, 40}, {"|", 95, 60, 64}, {"b", 95, 80, 100}},
         "a | b"},
        {"a brace alone on its line at the left edge opens a code block", {{"{", 93, 0, 6}}, "{"},
        {"a parenthesis alone on its line at the right edge closes one",
         {{")", 90, 394, 400}},
         ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Placed reader;
        reader.line.words = c.words;
        // The crop is 400 columns wide, which is what makes words ending at 400 touch its right
        // edge. With another width the cases for the right edge would no longer test it.
        EXPECT_EQ(texts(chooseLines(reader, {1, 400, {}, {}}, allScripts())),
                  std::vector<std::string>{c.expected});
    }
}

// The previous capture's script only decides what is read first: the same readings give the
// same text whatever the guess, and a sure first guess spares the other probes.
TEST(LineChoiceTest, AccentedLatinAfterAnotherScriptWaitsNoRoundForTheGuess) {
    // In both tables English is unsure of one word alone, 55 for "hinzuflgen" and 62 for
    // "Parametres", and an accented model reads that line at 90 or more. The first table also has
    // Cyrillic nonsense, at 50 and 40, that must not win after a Cyrillic capture. Only the lines,
    // table and text of a Case are used here.
    const std::vector<Case> cases = {
        {"German, a line English reads mostly surely without its marks",
         3,
         {{0, "eng", "Datei nicht gefunden", 95},
          {1, "eng", "Drucker@93 hinzuflgen@55", 0},
          {1, "rus+eng", "Drucker@80 Птхи@50 деп@40", 0},
          {1, "deu", "Drucker hinzufügen", 90},
          {2, "eng", "Seite einrichten", 94}},
         {"Datei nicht gefunden", "Drucker hinzufügen", "Seite einrichten"}},
        {"French, no telling function words",
         2,
         {{0, "eng", "Parametres@62 du@94 proxy@95", 0},
          {0, "fra", "Paramètres@93 du@96 proxy@96", 0},
          {1, "eng", "Mode hors ligne", 94},
          {1, "fra", "Mode hors ligne", 95}},
         {"Paramètres du proxy", "Mode hors ligne"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        // The run after a Latin capture sets the measure: its text is checked against the case,
        // and its number of rounds is kept for comparison with the other guesses.
        TableReader afterLatin(c.table);
        EXPECT_EQ(texts(chooseLines(afterLatin, {c.lines, 400, {}, {}}, allScripts())), c.expected);
        // Each of these scripts comes with models of its own that are not wanted for these lines.
        // Only the Cyrillic set has a row, so after the other two guesses the guessed models read
        // nothing.
        for (Script guess : {Script::cyrillic, Script::arabic, Script::korean}) {
            SCOPED_TRACE(static_cast<int>(guess));
            // Needs its own reader because `rounds` goes on counting from call to call; sharing
            // one among the guesses would add up their rounds and break the comparison below.
            TableReader reader(c.table);
            EXPECT_EQ(texts(chooseLines(reader, {c.lines, 400, {}, {}}, allScripts(guess))),
                      c.expected);
            // Equal, not merely no greater: the guess's probes must travel in a round that is
            // asked anyway. A separate round for the guess would give the same text and show only
            // here, as one call more.
            EXPECT_EQ(reader.rounds, afterLatin.rounds);
        }
    }
}

TEST(LineChoiceTest, FirstGuessSavesWorkButNeverDecides) {
    // English reads both Cyrillic lines as Latin look-alikes at 58 and 61, far below the 93 and 92
    // of the Cyrillic set. The Arabic and Korean rows are weaker still, so that a guess which
    // reads them first has something wrong to offer.
    const std::vector<Read> table = {
        {0, "eng", "Mpuser", 58},        {0, "rus+eng", "Привет", 93}, {1, "eng", "Hactponkn", 61},
        {1, "rus+eng", "Настройки", 92}, {0, "ara+eng", "Mpuser", 40}, {1, "kor+eng", "Hact", 35},
    };
    // Japanese has no row in this table, so that guess begins with models that read nothing; the
    // choice must then go on to the others as if it had not been made.
    for (Script guess :
         {Script::latin, Script::cyrillic, Script::arabic, Script::korean, Script::japanese}) {
        SCOPED_TRACE(static_cast<int>(guess));
        TableReader reader(table);
        // The same text for all five guesses is the rule under test. A guess that gave its script
        // a lead, and not just an earlier turn, would fail here for at least one of them.
        EXPECT_EQ(texts(chooseLines(reader, {2, 400, {}, {}}, allScripts(guess))),
                  (std::vector<std::string>{"Привет", "Настройки"}));
        // The guess's readings of lines that stay doubtful count only where the choice would
        // ask for them after any capture: a Japanese model never asked for that line, and the
        // Korean one read before the Arabic, is no reason for a Japanese or Korean text.
        TableReader arabic({{0, "eng", "Gmail@95 us@54 sul@22", 0},
                            {0, "ara+eng", "Gmail@94 عبر@93 البريد@92", 0},
                            {0, "chi_sim+eng", "Gmail@87 ac@64 >@39", 0},
                            {0, "jpn+eng", "Gmail@91 ょと>@79", 0},
                            {0, "kor+eng", "Gmail@95 이@60", 0}});
        // The readings of the guess must not leak into the choice. English is unsure of two words,
        // 54 and 22, the Japanese set offers kana at 79 and the Korean set one syllable at 60,
        // while the Arabic set reads its two words at 93 and 92. The Arabic text has to win even
        // where the Japanese or Korean reading was in hand first.
        EXPECT_EQ(texts(chooseLines(arabic, {1, 400, {}, {}}, allScripts(guess))),
                  (std::vector<std::string>{"البريد عبر Gmail"}));
        // std::set::insert reports whether the key was new, so a probe that comes again is caught
        // at its second turn. Such a repeat would cost a recognition run and change no text. The
        // columns are in the key, so pieces of a line do not count as repeats of the whole.
        std::set<ProbeKey> seen;
        for (const auto& p : reader.asked)
            EXPECT_TRUE(seen.insert(keyOf(p)).second)
                << "line " << p.line << " read twice with " << p.models;
        // Read by English and then in Cyrillic, these sure lines need no other reading.
        if (guess == Script::cyrillic) {
            // Here the guess is right and both lines are read above 90, so English and the guess
            // settle them. The limit is checked for this guess alone; for the others the test asks
            // only for the same text and no repeats.
            for (const auto& p : reader.asked) {
                EXPECT_TRUE(p.models == "eng" || p.models == "rus+eng")
                    << "a sure line was probed further with " << p.models;
            }
        }
    }
}

// A Chinese model reads Japanese and Korean characters as Chinese ones, and other lines as
// Latin letters: a doubtful line it reads without any East Asian character is not read by the
// other East Asian models, one it reads with them is, and the right one wins.
TEST(LineChoiceTest, OtherEastAsianModelsReadOnlyLinesTheChineseModelReadsAsEastAsian) {
    TableReader reader({{0, "eng", "Modo sin conexion@55", 0},
                        {0, "chi_sim+eng", "Modo sin conexion", 40},
                        {0, "rus+eng", "Modo sin conexion", 50},
                        {0, "ara+eng", "Modo sin conexion", 45},
                        {1, "eng", "Bluetooth@95 A7|@30", 0},
                        {1, "chi_sim+eng", "Bluetooth@94 疆@35", 0},
                        {1, "kor+eng", "Bluetooth@95 켜기@90", 0},
                        {1, "jpn+eng", "Bluetooth@94 殳@33", 0}});
    RecognitionPlan plan = allScripts();
    plan.latinLanguages.clear();
    EXPECT_EQ(texts(chooseLines(reader, {2, 400, {}, {}}, plan)),
              (std::vector<std::string>{"Modo sin conexion", "Bluetooth 켜기"}));
    for (const auto& p : reader.asked) {
        if (p.line != 0) continue;
        EXPECT_NE(p.models, "chi_tra+eng");
        EXPECT_NE(p.models, "jpn+eng");
        EXPECT_NE(p.models, "kor+eng");
    }
}

// A doubtful line is read by another script's models only where they could still win: a line
// the Cyrillic models read surely is Cyrillic, as after a Cyrillic capture; a line the Chinese
// model reads as East Asian characters is no Arabic one, and one it reads as other letters with a
// stray sign, which the Cyrillic models read in Cyrillic, is no East Asian one; a line another
// East Asian model reads surely is no Korean one; a line whose every word the Cyrillic models
// read surely, or that the Chinese model reads as East Asian characters, is not read again by
// the Cyrillic model alone.
TEST(LineChoiceTest, DoubtfulLinesAreReadOnlyByModelsThatCouldStillWin) {
    // The text alone would not give away a needless probe, because its reading would usually lose:
    // Arabic reads "Hactponkn" at 45 against 93 for Настройки. Each case therefore also lists
    // model sets that must not appear among the probes.
    struct ProbeCase {
        const char* situation;
        std::vector<Read> table;
        std::vector<std::string> expected;
        // Holds for all lines of the case. A set that one line may use and another may not cannot
        // be tested with this list.
        std::vector<ModelSet> notAsked;
        // Stands last so that the cases with one line can leave it out.
        std::size_t lines = 1;
    };
    // In the last case widths carry the argument. "SA" is read at 94, sure enough for Latin, but
    // its letters are 20 columns wide, like the 导入 that the Chinese set reads on the same columns,
    // 2 to 42, while the letters of "CSV…" are 10 wide. So the line is Chinese, and since the
    // Chinese set reads it at 90 the Korean models are not needed.
    const std::vector<ProbeCase> cases = {
        {"a line the Cyrillic models read surely",
         {{0, "eng", "Hactponkn", 50},
          {0, "rus+eng", "Настройки", 93},
          {0, "chi_sim+eng", "Hac中ponkn", 40},
          {0, "ara+eng", "Hactponkn", 45},
          {0, "kor+eng", "Hactponkn", 30}},
         {"Настройки"},
         {"ara+eng", "chi_tra+eng", "jpn+eng", "kor+eng"}},
        {"a line read unsurely in Cyrillic, by the Chinese model as Latin letters and a sign",
         {{0, "eng", "$ rm 4epHoBHK", 54},
          {0, "rus+eng", "$ rm черновик", 70},
          {0, "chi_sim+eng", "刘 rm depHOBWMK", 53},
          {0, "ara+eng", "$ rm 4epHOoBHuK", 26}},
         {"$ rm черновик"},
         {"chi_tra+eng", "jpn+eng", "kor+eng"}},
        {"a line the Cyrillic models read surely, every word, Latin ones too",
         {{0, "eng", "$ ls -l TokymeHTbl", 33},
          {0, "rus+eng", "$ ls -1 Документы", 91},
          {0, "rus", "$ 15 -1 Документы", 93},
          {0, "chi_sim+eng", "和 1Ls -1L QQokyMeHTbl", 39},
          {0, "ara+eng", "$ ls -l ]1016ا/لا٠", 40}},
         {"$ ls -1 Документы"},
         {"rus", "chi_tra+eng", "jpn+eng", "kor+eng"}},
        {"a line the Japanese model reads surely",
         {{0, "eng", "RE", 10},
          {0, "chi_sim+eng", "设定保存", 60},
          {0, "chi_tra+eng", "設定保存", 50},
          {0, "jpn+eng", "設定を保存", 95},
          {0, "rus+eng", "ВЕ", 20},
          {0, "ara+eng", "RE", 10}},
         {"設定を保存"},
         {"kor+eng"}},
        {"a Japanese line the Cyrillic models read as Cyrillic nonsense",
         {{0, "eng", "FO+IRE", 5},
          {0, "rus+eng", "ПРОКСИ", 40},
          {0, "rus", "ПРОКСИ", 45},
          {0, "chi_sim+eng", "2Z口寺久设定", 34},
          {0, "chi_tra+eng", "了口詩導設定", 45},
          {0, "jpn+eng", "プロキシ設定", 96},
          {0, "ara+eng", "FORE", 5}},
         {"プロキシ設定"},
         {"rus", "ara+eng", "kor+eng"}},
        {"a line the Chinese model reads as Chinese characters",
         {{0, "eng", "RE", 20},
          {0, "chi_sim+eng", "设置", 92},
          {0, "chi_tra+eng", "設置", 80},
          {0, "jpn+eng", "设置", 40},
          {0, "rus+eng", "ВЕ", 30},
          {0, "ara+eng", "RE", 20}},
         {"设置"},
         {"ara+eng"}},
        {"a line English reads surely with letters as wide as the Chinese characters the Chinese "
         "model alone of the East Asian ones reads surely",
         {{0, "eng", "RE@20/20", 0},
          {0, "chi_sim+eng", "设置@92/20", 0},
          {0, "chi_tra+eng", "設置@80/20", 0},
          {0, "jpn+eng", "设置@40/20", 0},
          {1, "eng", "SA@94/20 CSV…@90", 0},
          {1, "chi_sim+eng", "导入@90/20 CSV…@88", 0}},
         {"设置", "导入 CSV…"},
         {"kor+eng"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        // Made for each case, so that probes of an earlier case are not held against this one's
        // list.
        TableReader reader(c.table);
        RecognitionPlan plan = allScripts();
        // Without accented languages the probes are those of the scripts, and a Latin look-alike
        // such as "Hactponkn" has no accented reading that could win it.
        plan.latinLanguages.clear();
        EXPECT_EQ(texts(chooseLines(reader, {c.lines, 400, {}, {}}, plan)), c.expected);
        // Uses non-fatal checks, so one run reports all the probes that should not have been made.
        for (const auto& p : reader.asked)
            for (const auto& m : c.notAsked) EXPECT_NE(p.models, m);
    }
}

// Reads that do not wait for others: a doubtful line English reads fairly well is read by the
// Arabic set beside the Chinese and Cyrillic ones, and the Cyrillic model alone reads a line the
// Cyrillic models read in Cyrillic unsurely beside the Arabic set, before the line is chosen.
TEST(LineChoiceTest, ReadsThatDoNotWaitForOthersGoTogether) {
    // Recognition runs of one round can go side by side, while a later round waits for the earlier
    // ones. Text and probes would be the same either way, so these cases look at the round numbers
    // that the reader keeps.
    struct RoundCase {
        const char* situation;
        std::vector<Read> table;
        std::vector<std::string> expected;
        // Which of the two is named first does not matter for the comparison; the check that a set
        // was asked at all is made on `first`.
        ModelSet first, second;  // read in one round
    };
    // In the first case all sets read the same Latin words, the Arabic one even surer than
    // English, 84 to 72, and the line is still doubtful enough to ask for them. In the second the
    // Cyrillic set with English has черновик at 60, below what settles a line, and the Cyrillic
    // model alone has it at 80.
    const std::vector<RoundCase> cases = {
        {"a doubtful line English reads fairly well",
         {{0, "eng", "grep -rn TODO src", 72},
          {0, "ara+eng", "grep -rn TODO src", 84},
          {0, "rus+eng", "grep -rn TODO src", 70},
          {0, "chi_sim+eng", "grep -rn TODO src", 60}},
         {"grep -rn TODO src"},
         "chi_sim+eng",
         "ara+eng"},
        {"a line the Cyrillic models read in Cyrillic unsurely",
         {{0, "eng", "$ rm 4epHoBHK", 50},
          {0, "rus+eng", "$@90 rm@90 черновик@60", 0},
          {0, "rus", "$@88 rm@88 черновик@80", 0},
          {0, "chi_sim+eng", "$ rm depHOBWMK", 40},
          {0, "ara+eng", "$ rm 4epHOoBHuK", 26}},
         {"$ rm черновик"},
         "ara+eng",
         "rus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        TableReader reader(c.table);
        RecognitionPlan plan = allScripts();
        plan.latinLanguages.clear();
        EXPECT_EQ(texts(chooseLines(reader, {1, 400, {}, {}}, plan)), c.expected);
        // Must hold for the next check to mean anything: were neither set asked, both rounds would
        // be -1 and equal.
        EXPECT_GE(reader.firstRound(0, c.first), 0);
        // Together with the check above this shows that the second set was asked too, since its
        // round is then 0 or more.
        EXPECT_EQ(reader.firstRound(0, c.first), reader.firstRound(0, c.second));
    }
}

// After a capture in another script, Latin lines that English reads surely go to English
// alone: neither the previous capture's models nor any other script read them.
TEST(LineChoiceTest, LatinLinesAfterAnotherScriptAreReadByEnglishOnly) {
    // The sets of the earlier scripts read these lines correctly and almost as surely as English,
    // 92 against 95 and 90 against 94. The text would be right with any of them, so only the
    // record of probes can show that they were left out.
    const std::vector<Read> table = {
        {0, "rus+eng", "Downloaded 14 packages", 92}, {0, "eng", "Downloaded 14 packages", 95},
        {1, "rus+eng", "Setting up nginx", 90},       {1, "eng", "Setting up nginx", 94},
        {0, "kor+eng", "Downloaded 14 packages", 90}, {1, "ara+eng", "Setting up nginx", 88}};
    for (Script guess : {Script::cyrillic, Script::arabic, Script::korean}) {
        SCOPED_TRACE(static_cast<int>(guess));
        TableReader reader(table);
        RecognitionPlan plan = allScripts(guess);
        // English is the only Latin reader left in the plan; an accented model asked for these
        // lines would otherwise fail the check on the probes.
        plan.latinLanguages.clear();
        EXPECT_EQ(texts(chooseLines(reader, {2, 400, {}, {}}, plan)),
                  (std::vector<std::string>{"Downloaded 14 packages", "Setting up nginx"}));
        // Includes the models of the guess itself: after a Cyrillic capture the Cyrillic set is
        // not asked either, because English comes first and is sure of both lines.
        for (const auto& p : reader.asked) EXPECT_EQ(p.models, "eng");
    }
}

// A doubtful line English reads mostly surely in Latin, whose ink shows marks English's reading
// lacks, and that an accented model reads surely with its marks, is accented Latin: no other
// script's models than the first guess's read it, and the accented language is chosen as for any
// Latin line.
TEST(LineChoiceTest, AccentedLatinLinesAreReadByNoOtherScript) {
    struct AccentedCase {
        const char* situation;
        Script firstGuess;
        std::vector<Read> table;
        std::vector<std::string> expected;
        // Listed by the columns of the letters below them, with the dots of ordinary i's included.
        // The choice has to tell those from an accent that English's reading lacks, so leaving
        // them out would make a different case.
        LineMarks marks;  // of the accented line
    };
    // In "Configurar página" the i's lie at 42 to 52 and 142 to 152 and have their dots at 45 and
    // 145. The mark at 125 is over the letter at 122 to 132, which English read as a plain a. In
    // the case of small text the ó at 112 to 122 has its mark at 115, but the á at 182 to 192 has
    // none; one accent that shows is enough for the line.
    const std::vector<AccentedCase> cases = {
        {"the accent stands apart from its letter",
         Script::latin,
         {{1, "eng", "Configurar@93 pagina@60", 0}, {1, "spa", "Configurar@96 página@96", 0}},
         {"Recent Documents", "Configurar página"},
         LineMarks{20, {{45, 49}, {125, 129}, {145, 149}}, {}}},
        {"small text: one accent shows apart, the other touches its letter",
         Script::latin,
         {{1, "eng", "Configuracion@60 de@93 pagina@93", 0},
          {1, "spa", "Configuración@95 de@96 página@95", 0}},
         {"Recent Documents", "Configuración de página"},
         LineMarks{20, {{45, 49}, {105, 109}, {115, 119}, {205, 209}}, {}}},
        {"after a Korean capture, the Korean models' surer nonsense does not take it",
         Script::korean,
         {{1, "eng", "Configurar@93 pagina@60", 0},
          {1, "kor+eng", "오오@84 페이지@84", 0},
          {1, "spa", "Configurar@96 página@96", 0}},
         {"Recent Documents", "Configurar página"},
         LineMarks{20, {{45, 49}, {125, 129}, {145, 149}}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        std::vector<Read> table = c.table;
        table.push_back({0, "eng", "Recent Documents", 95});
        TableReader reader(table);
        RecognitionPlan plan = allScripts(c.firstGuess);
        // German has no row for these lines and reads nothing. It stands for a listed language
        // that is tried and does not win.
        plan.latinLanguages = {"spa", "deu"};
        const std::vector<std::optional<LineMarks>> marks = {LineMarks{20, {}, {}}, c.marks};
        // In the Korean case both words of the nonsense are at 84, above the 60 English gives
        // "pagina", and must still lose to the Spanish reading at 96.
        EXPECT_EQ(texts(chooseLines(reader, {2, 400, {}, marks}, plan)), c.expected);
        // Read by English, the first guess and the accented models only.
        std::set<ModelSet> allowed = {"eng", "spa", "deu"};
        // The models of the guess may have been asked before the ink was weighed, so they are
        // allowed. For a Latin guess this adds English, which is in the set already.
        for (const auto& s : plan.scripts)
            if (s.script == c.firstGuess) allowed.insert(s.probe);
        for (const auto& p : reader.asked)
            if (p.line == 1 && !allowed.count(p.models))
                ADD_FAILURE() << "the accented line was read with " << p.models;
    }
}

// English reads a dotless i as an i: where the ink shows no dot over the i's of a word while it
// shows the dot over another word's i in the line, only the accented models of languages that
// write a dotless i have a go at the line (with or without other scripts' models beside them).
TEST(LineChoiceTest, ADotlessIInTheInkNamesTheLanguagesTried) {
    struct DotlessCase {
        const char* situation;
        std::vector<Read> table;
        std::vector<std::string> expected;
    };
    // "Vekil" takes 2 to 52, so "yapisi" begins at 62 and its i's lie at 92 to 102 and 112 to 122,
    // where the ink has no mark. At 88 English would seem sure enough of the word; the missing
    // dots alone must send the line to Turkish, as they do at 40.
    const std::vector<DotlessCase> cases = {
        {"English is unsure of the word",
         {{1, "eng", "Vekil@93 yapisi@40", 0}, {1, "tur", "Vekil@95 yapısı@92", 0}},
         {"Yeni belge", "Vekil yapısı"}},
        {"English reads the word surely",
         {{1, "eng", "Vekil@93 yapisi@88", 0}, {1, "tur", "Vekil@95 yapısı@93", 0}},
         {"Yeni belge", "Vekil yapısı"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        std::vector<Read> table = c.table;
        table.push_back({0, "eng", "Yeni belge", 95});
        table.push_back({0, "tur", "Yeni belge", 95});
        TableReader reader(table);
        // The dot over "Vekil"'s i (its fourth letter, columns 32-42); none over "yapisi".
        const std::vector<std::optional<LineMarks>> marks = {LineMarks{20, {}, {}},
                                                             LineMarks{20, {{35, 38}}, {}}};
        // The plan keeps its three accented languages, which is what gives the check on the probes
        // its meaning: French and German are on offer and must be passed over.
        EXPECT_EQ(texts(chooseLines(reader, {2, 400, {}, marks}, allScripts())), c.expected);
        // Holds for both lines: the plain line must not bring in the languages that the dotless
        // one ruled out.
        for (const auto& p : reader.asked)
            if (p.models == "fra" || p.models == "deu")
                ADD_FAILURE() << "line " << p.line << " was read with " << p.models;
    }
}

// After a Cyrillic capture, Latin lines the Cyrillic models read as Cyrillic words, however
// surely, are no sure Cyrillic lines: the other scripts read them.
TEST(LineChoiceTest, LatinLinesCyrillicModelsReadAsCyrillicAfterACyrillicCapture) {
    // By plain averages the Cyrillic set would win both doubtful lines. For "$ df -h /mnt/usb" it
    // has 96, 91, 82 and 92, on average 90.25, and English 89. For the line with the accented word
    // it has 90.25 and English 88.5. So neither a lead in confidence nor the earlier capture may
    // settle them: the Cyrillic words are two short look-alikes in one and a single word among
    // Latin ones in the other.
    const std::vector<Case> cases = {
        {"short look-alike words",
         2,
         {{0, "rus+eng", "Недостаточно памяти", 96},
          {1, "rus+eng", "$@96 АЕ@91 -В@82 /mnt/usb@92", 0},
          {1, "eng", "$@93 df@91 -h@80 /mnt/usb@92", 0}},
         {"Недостаточно памяти", "$ df -h /mnt/usb"}},
        {"an accented word read as a sure Cyrillic one among Latin words",
         1,
         {{0, "rus+eng", "Модёе@87 de@93 présentation@90 (*.potx)@91", 0},
          {0, "eng", "Modele@80 de@93 présentation@91 (*.potx)@90", 0}},
         {"Modele de présentation (*.potx)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        TableReader reader(c.table);
        // The guess has the Cyrillic set read before the doubt is settled, which is the situation
        // under test; after a Latin capture English's reading would be there first.
        RecognitionPlan plan = allScripts(Script::cyrillic);
        // Also explains the expected "Modele" without its accent: with no accented model in the
        // plan English's reading is the best there is, and the case is about the script alone.
        plan.latinLanguages.clear();
        EXPECT_EQ(texts(chooseLines(reader, {c.lines, 400, {}, {}}, plan)), c.expected);
    }
}

// East Asian lines of small text that other scripts' models read as nonsense of their own, after
// a capture in any script.
TEST(LineChoiceTest, EastAsianLinesAreNotLostToOtherScriptsNonsense) {
    // Has the guess of the earlier capture as a member, since some of the nonsense matters only
    // when its models are asked first.
    struct EastAsianCase {
        const char* situation;
        Script firstGuess;
        std::size_t lines;
        std::vector<Read> table;
        std::vector<std::string> expected;
    };
    // Widths are written out where letters must be told from wide characters. "EF@88/20" takes 2
    // to 42, as wide as 蓝牙, beside "Bluetooth" with 10 columns a letter, so it is no Latin word.
    // "USB@93/14" takes 2 to 44 beside "Drive", a letter being 1.4 times as wide and not twice, so
    // it is one. In "FAP ID" the letters are 10 wide and prove nothing, and the Chinese majority
    // of the other lines has to decide.
    const std::vector<EastAsianCase> cases = {
        {"where most lines are Korean, a line the Chinese model read as signs is read by the "
         "Korean models too, and not lost to Arabic nonsense",
         Script::latin,
         3,
         {{0, "eng", "AMES@0 Helse@54 s~@0", 0},
          {0, "chi_sim+eng", "ER", 0},
          {0, "ara+eng", "Helse@39 2-٠٠@47 ع@55 هزه@32", 0},
          {0, "kor+eng", "업데이트를@80 확인하는@84 중…@75", 0},
          {1, "eng", "2B 2A", 30},
          {1, "chi_sim+eng", "对有", 40},
          {1, "kor+eng", "회의 참가", 96},
          {2, "eng", "ala", 40},
          {2, "chi_sim+eng", "刘企", 41},
          {2, "kor+eng", "취소", 97}},
         {"업데이트를 확인하는 중…", "회의 참가", "취소"}},
        {"where most lines are Korean, a line read surely as Japanese nonsense is Korean where "
         "the Korean models read a sure Korean word in it, with English or alone",
         Script::japanese,
         5,
         {{0, "jpn+eng", "言介@87 ヨフ|@86 14@93", 0},
          {0, "kor+eng", "글자@90 크기@92 14@93", 0},
          {1, "jpn+eng", "呈コ0[琶", 49},
          {1, "kor+eng", "E102", 47},
          {1, "kor", "로그아웃", 88},
          {2, "jpn+eng", "丘台時", 21},
          {2, "chi_sim+eng", "工吕对", 25},
          {2, "kor+eng", "도움말", 97},
          {3, "jpn+eng", "必曲", 10},
          {3, "chi_sim+eng", "型时", 53},
          {3, "kor+eng", "정보", 97},
          {4, "jpn+eng", "刊全", 41},
          {4, "chi_sim+eng", "刘企", 41},
          {4, "kor+eng", "취소", 97}},
         {"글자 크기 14", "로그아웃", "도움말", "정보", "취소"}},
        {"Chinese characters read as Latin letters as wide as them beside a Latin word, whose "
         "letters are half as wide, are no sure Latin line; an upper-case word a little wider "
         "than the lower-case one beside it is",
         Script::korean,
         3,
         {{0, "kor+eng", "EF@88/20 Bluetooth@95 RE@82/20", 0},
          {0, "eng", "EF@88/20 Bluetooth@95 RE@82/20", 0},
          {0, "chi_sim+eng", "蓝牙@80/20 Bluetooth@94 设置@84/20", 0},
          {1, "kor+eng", "BR@78/20 Microsoft@96 HP@57/20", 0},
          {1, "eng", "BR@78/20 Microsoft@96 HP@57/20", 0},
          {1, "chi_sim+eng", "登录@94/20 Microsoft@82 帐户@48/20", 0},
          {2, "kor+eng", "USB@93/14 Drive@95", 0},
          {2, "eng", "USB@93/14 Drive@95", 0},
          {2, "chi_sim+eng", "USB@60/14 Drive@70", 0}},
         {"蓝牙 Bluetooth 设置", "登录 Microsoft 帐户", "USB Drive"}},
        {"Chinese characters English reads surely as Latin letters as wide as the crop's Chinese "
         "characters, with no long Latin word beside them, are no sure Latin line",
         Script::latin,
         3,
         {{0, "eng", "SA@94/20 CSV…@90", 0},
          {0, "chi_sim+eng", "导入@90/20 CSV…@88", 0},
          {1, "eng", "BR@40/20 URL@95", 0},
          {1, "chi_sim+eng", "复制@92/20 URL@93", 0},
          {2, "eng", "=#8@9/20", 0},
          {2, "chi_sim+eng", "二维码@92/20", 0}},
         {"导入 CSV…", "复制 URL", "二维码"}},
        {"where most lines are Chinese, a line English read surely as Latin letters no wider than "
         "real ones is read by the Chinese model too and chosen again with the Chinese lines' lead",
         Script::latin,
         3,
         {{0, "eng", "FAP@88 ID@92", 0},
          {0, "chi_sim+eng", "用户@90/15 ID@92", 0},
          {1, "eng", "BR@40/15 URL@95", 0},
          {1, "chi_sim+eng", "复制@92/15 URL@93", 0},
          {2, "eng", "=#8@9/15", 0},
          {2, "chi_sim+eng", "二维码@92/15", 0}},
         {"用户 ID", "复制 URL", "二维码"}},
        {"a number the Korean model read with its percent sign as digits is English's where it "
         "reads it surely",
         Script::korean,
         2,
         {{0, "kor+eng", "글자@95/20 크기@95/20", 0},
          {1, "kor+eng", "확대@96/20 20006@91", 0},
          {1, "eng", "cH@11/20 200%@92", 0}},
         {"글자 크기", "확대 200%"}},
        {"where most lines are Korean, a line read as Japanese nonsense is Korean where the Korean "
         "model alone reads clean Korean words fairly surely, none of them surely",
         Script::korean,
         3,
         {{0, "kor+eng", "로그인@97/20", 0},
          {1, "eng", "E102@51/20", 0},
          {1, "kor+eng", "E102@51/20", 0},
          {1, "chi_sim+eng", "中了0县@45/20", 0},
          {1, "jpn+eng", "呈コ0[琶@55/20", 0},
          {1, "kor", "로그아못@81/20", 0},
          {2, "kor+eng", "비밀번호@96/20 변경@97/20", 0}},
         {"로그인", "로그아못", "비밀번호 변경"}},
        {"where most lines are Korean, a line read unsurely as kana or Arabic nonsense that the "
         "Chinese model read as Chinese characters is Korean where the Korean models read clean "
         "Korean words, however unsurely, and two such syllables are no speck",
         Script::korean,
         4,
         {{0, "kor+eng", "파일@97/20", 0},
          {1, "eng", "ay@65/20", 0},
          {1, "jpn+eng", "にに@79/20", 0},
          {1, "chi_sim+eng", "型到@62/20", 0},
          {1, "kor+eng", "편집@34/20", 0},
          {2, "eng", "ay@30/20", 0},
          {2, "ara+eng", "إل@74/20", 0},
          {2, "chi_sim+eng", "划妈@26/20", 0},
          {2, "kor+eng", "설정@52/20", 0},
          {3, "kor+eng", "보기@97/20", 0}},
         {"파일", "편집", "설정", "보기"}},
        {"whatever most lines are, a line won by East Asian nonsense without a sure word of East "
         "Asian characters is Korean where the Korean models read a sure Korean word in it",
         Script::latin,
         3,
         {{0, "eng", "Firefox=@80 L47|@4", 0},
          {0, "rus+eng", "Firefox=@80 L47|@4", 0},
          {0, "ara+eng", "Firefox=@89 S47}@41", 0},
          {0, "chi_sim+eng", "Firefox怪呈山?|@47", 0},
          {0, "chi_tra+eng", "Firefox噁@85 旦山|@75", 0},
          {0, "jpn+eng", "Firefox呈@63 呈2|@25", 0},
          {0, "kor+eng", "Firefox@10 보내기@96", 0},
          {1, "chi_sim+eng", "设置@95", 0},
          {2, "chi_sim+eng", "取消@94", 0}},
         {"Firefox 보내기", "设置", "取消"}},
        {"a line the Chinese model read as digits alone, however surely, is read by the Korean "
         "models too",
         Script::latin,
         4,
         {{0, "eng", "faite@5", 0},
          {0, "chi_sim+eng", "简体中文@95", 0},
          {0, "jpn+eng", "筒体中文@81", 0},
          {1, "eng", ".@24 0@82", 0},
          {1, "chi_sim+eng", "0@89", 0},
          {1, "jpn+eng", "社ヨ0]@50", 0},
          {1, "ara+eng", "21201@58", 0},
          {1, "kor+eng", "한국어@97", 0},
          {2, "eng", "English@97", 0},
          {3, "eng", "Aaa@58", 0},
          {3, "chi_sim+eng", "日本语@91", 0},
          {3, "jpn+eng", "日本前@68", 0}},
         {"简体中文", "한국어", "English", "日本语"}},
        {"where most lines are Chinese, a line the Chinese model read as signs is read by the "
         "Japanese model, and its Chinese characters are a Chinese reading",
         Script::latin,
         3,
         {{0, "jpn+eng", "確定", 97},
          {0, "chi_sim+eng", "-:", 10},
          {0, "eng", "RE", 81},
          {1, "jpn+eng", "取消", 96},
          {1, "chi_sim+eng", "取消", 92},
          {1, "chi_tra+eng", "取消", 96},
          {2, "jpn+eng", "表示", 60},
          {2, "chi_sim+eng", "显示", 95},
          {2, "chi_tra+eng", "顯示", 85}},
         {"确定", "取消", "显示"}},
        {"as many Japanese lines as Chinese ones: Japanese, and lines of Chinese characters a "
         "Chinese model read surely are chosen again with the Japanese lines' lead",
         Script::hanSimplified,
         4,
         {{0, "chi_sim+eng", "新规作成", 95},
          {0, "jpn+eng", "新規作成", 94},
          {1, "chi_sim+eng", "最近使>产项目", 60},
          {1, "jpn+eng", "最近使った項目", 92},
          {2, "chi_sim+eng", "元仁戻寸", 50},
          {2, "jpn+eng", "元に戻す", 95},
          {3, "chi_sim+eng", "印刷", 93},
          {3, "jpn+eng", "印刷", 90}},
         {"新規作成", "最近使った項目", "元に戻す", "印刷"}},
    };
    // Confidence alone would give many of these lines away. In the case of two-syllable Korean
    // words 편집 is read at 34 against kana at 79, and 설정 at 52 against Arabic at 74; they win
    // because the crop's other lines are Korean and the Chinese set saw Chinese characters there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        TableReader reader(c.table);
        // The three accented languages stay in the plan. None of them has a row in these tables,
        // so if asked they read nothing.
        RecognitionPlan plan = allScripts(c.firstGuess);
        EXPECT_EQ(texts(chooseLines(reader, {c.lines, 400, {}, {}}, plan)), c.expected);
    }
}

// Cancels from inside the first read, the point where a real cancellation would find the choice
// waiting for its readings. The outcome has to be an empty result, not the lines chosen so far.
TEST(LineChoiceTest, CancelledChoiceDeliversNothingAndStopsReading) {
    class CancellingReader final : public LineReader {
      public:
        // Keeps its own copy of the token. The test relies on copies sharing one state: a cancel
        // through this copy has to be seen through the one that chooseLines was given.
        explicit CancellingReader(CancellationToken token) : token_(std::move(token)) {}
        std::vector<std::optional<LineReading>> read(
            const std::vector<LineProbe>& probes) override {
            // Counts calls, not probes, so one round for all three lines counts once.
            ++rounds;
            // Comes before the readings are returned, so chooseLines holds a full set of answers
            // when it next looks at the token and has to discard them.
            token_.cancel();
            // The answer is complete and unsure. Complete, so an empty result cannot be put down
            // to missing readings; unsure at 40, so without the cancel the lines would call for
            // other models and further rounds.
            return std::vector<std::optional<LineReading>>(probes.size(), reading("Mpuser", 40));
        }
        int rounds = 0;

      private:
        CancellationToken token_;
    };
    CancellationToken token;
    CancellingReader reader(token);
    // The token is the optional last argument, left out in the other tests. An empty list stands
    // for a cancelled choice here, although all three lines had been read.
    EXPECT_TRUE(chooseLines(reader, {3, 400, {}, {}}, allScripts(), token).empty());
    // Exactly one: the first read has to happen, as the cancel comes from it, and a second would
    // mean that the token was not looked at between rounds.
    EXPECT_EQ(reader.rounds, 1);
}

TEST(LineChoiceTest, MainScriptIsTheMostLinesScript) {
    // All three lines have the same confidence, so only their number can decide. The single Latin
    // line stands first, so a result taken from the first line would be wrong.
    const std::vector<ChosenLine> lines = {{"a", Script::latin, "eng", 90},
                                           {"б", Script::cyrillic, "rus+eng", 90},
                                           {"в", Script::cyrillic, "rus+eng", 90}};
    EXPECT_EQ(mainScript(lines), Script::cyrillic);
    // With no lines there is nothing to count, and the answer is Latin, the same script that
    // allScripts takes as its guess when a test names none.
    EXPECT_EQ(mainScript({}), Script::latin);
}

}  // namespace
}  // namespace quillet
