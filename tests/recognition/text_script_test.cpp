#include "recognition/text_script.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(TextScriptTest, ReadingIsInItsModelsScript) {
    struct Case {
        const char* text;
        Script script;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"Network settings", Script::latin, true},
        {"Ağ tercihleri İçe", Script::latin, true},
        {"Build Сборка", Script::latin, false},
        {"12:45", Script::latin, false},
        {"Настройки сети", Script::cyrillic, true},
        {"Скачать архив TAR", Script::cyrillic, true},
        {"Mpuser, Map!", Script::cyrillic, false},
        {"تنزيل الملفات gzip", Script::arabic, true},
        {"自动备份 gzip", Script::hanSimplified, true},
        {"Open the file from the menu 打", Script::hanTraditional, false},
        {"ネットワーク設定", Script::japanese, true},
        {"画面設定", Script::japanese, false},     // no kana: Chinese as much as Japanese
        {"ダウンロード", Script::japanese, true},  // the prolonged sound mark is kana
        {"네트워크 설정 Dlg", Script::korean, true},
        {"", Script::latin, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readsAsScript(c.script, c.text), c.expected);
    }
}

TEST(TextScriptTest, ChineseFormsAndLatinLookAlikes) {
    EXPECT_EQ(traditionalOnlyCharacters("網路設定"), 2);  // 網 and 設
    EXPECT_EQ(simplifiedOnlyCharacters("网络设置"), 3);   // 网 络 设
    EXPECT_EQ(traditionalOnlyCharacters("立即"), 0);      // the same in both forms
    EXPECT_EQ(simplifiedOnlyCharacters("立即"), 0);

    EXPECT_TRUE(looksLatin("ТАВ"));
    EXPECT_TRUE(looksLatin("TAR"));
    EXPECT_FALSE(looksLatin("Скачать"));
    EXPECT_FALSE(looksLatin("123"));
}

TEST(TextScriptTest, LinesAreCleanedAsDelivered) {
    struct Case {
        const char* raw;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"  Recent files \n", "Recent files"},
        {"\u200F\u0645\u0644\u0641\u200E gzip", "\u0645\u0644\u0641 gzip"},
        {"自动 备份 gzip", "自动备份 gzip"},
        {"设置 ： 显示", "设置：显示"},
        {"証明書が無効です : 期限切れ", "証明書が無効です:期限切れ"},
        {"证书无效: 已过期", "证书无效:已过期"},
        {"立即升級 ,", "立即升級,"},
        {"打开 Chrome: 设置", "打开 Chrome: 设置"},  // a mark after Latin keeps its space
        {"完成. Next", "完成. Next"},
        {"ネット ワーク", "ネットワーク"},
        {"Open  file", "Open  file"},  // Latin spacing is the text's own
        {"bad \xFF byte", "bad \uFFFD byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(cleanLineText(c.raw), c.expected);
    }
    EXPECT_EQ(lowercase("İSTANBUL Straße"), "i\u0307stanbul straße");
    EXPECT_EQ(toUtf8(codePoints("Aé漢𝄞")), "Aé漢𝄞");
}

TEST(TextScriptTest, MarksComeOffLettersButCaseStays) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"página", "pagina"},
        {"Informações", "Informacoes"},
        {"Şifreyi değiştir", "Sifreyi degistir"},
        {"başarısız", "basarisiz"},  // dotless i
        {"İçe", "Ice"},              // the dot above a capital is a mark
        {"e\u0301te\u0301", "ete"},  // decomposed accents
        {"Straße Imposta", "Straße Imposta"},
        {"Привет", "Привет"},  // Cyrillic "й" would lose its breve; these letters have none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(withoutMarks(c.text), c.expected);
    }
}

}  // namespace
}  // namespace quillet
