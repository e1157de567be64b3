// The Tesseract engine behind OCRService on small crops rendered here the way a screen shows
// them, through the real worker thread and the Qt main queue.
#include "adapters/tesseract/tesseract_engine.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "adapters/qt/qt_image.h"
#include "adapters/qt/qt_main_queue.h"
#include "capture/ocr_service.h"
#include "capture/tessdata_languages.h"
#include "capture/worker_thread_queue.h"

namespace quillet {
namespace {

// Sizes are in logical pixels. The scale multiplies the device pixels, so 12 px text at scale 2 is
// drawn 24 pixels large.
struct Style {
    QString family = "DejaVu Sans";
    int pixelSize = 13;
    bool dark = false;
    bool rightToLeft = false;
    int scale = 1;
};

// Draws the lines as a tight crop, with 8 px of margin at each side and 4 px above and below. Two
// lines at 13 px take 13 * 3 / 2 = 19 px each, so the crop is 2 * 19 + 8 = 46 px high before
// scaling.
QImage renderCrop(const QStringList& lines, const Style& s) {
    QFont font(s.family);
    font.setPixelSize(s.pixelSize);
    const QFontMetrics m(font);
    int width = 0;
    for (const auto& l : lines) width = std::max(width, m.horizontalAdvance(l));
    const int lineHeight = s.pixelSize * 3 / 2;
    QImage image(QSize(width + 16, lineHeight * lines.size() + 8) * s.scale, QImage::Format_RGB32);
    // Set before the painter starts, so that the drawing below can use logical coordinates at any
    // scale.
    image.setDevicePixelRatio(s.scale);
    image.fill(s.dark ? QColor(0x25, 0x26, 0x2a) : QColor(0xfb, 0xfb, 0xfb));
    QPainter p(&image);
    p.setFont(font);
    p.setPen(s.dark ? QColor(0xdd, 0xdd, 0xe0) : QColor(0x20, 0x20, 0x22));
    p.setLayoutDirection(s.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Under a right-to-left layout Qt swaps AlignRight to the left edge, and AlignAbsolute
    // prevents that swap.
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(
            QRect(8, 4 + i * lineHeight, width, lineHeight),
            Qt::AlignVCenter | (s.rightToLeft ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft),
            lines[i]);
    return image;
}

// Runs each recognition the way the program does, with the job on the worker thread and the result
// posted back to the main one. Both queues belong to the fixture, so they outlive the engine and
// the service that a test creates.
class TesseractEngineTest : public ::testing::Test {
  protected:
    // Recognizes through OCRService and waits for the delivery on the main thread; a request
    // is delivered exactly once.
    OCRResult recognize(TesseractEngine& engine, const QImage& image) {
        OCRService service(engine, worker, mainQueue);
        // Collects every delivery instead of keeping the last one, so that a duplicate shows up in
        // the count.
        std::vector<OCRResult> results;
        QEventLoop loop;
        service.recognize(toImage(image), [&](OCRResult r) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            results.push_back(std::move(r));
            loop.quit();
        });
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);  // a hang fails, not blocks
        loop.exec();
        // A second delivery of the same job is posted before a later job of the worker runs,
        // so it has arrived once this round trip through the worker is back.
        QEventLoop drained;
        // The quit goes through the main queue rather than straight from the worker, so it lines
        // up behind a delivery already posted there.
        worker.run([&] { mainQueue.post([&] { drained.quit(); }); });
        drained.exec();
        EXPECT_EQ(results.size(), 1u) << "delivered " << results.size() << " times";
        // Calling front() on an empty vector is undefined, so a missing delivery comes back as an
        // engine error and the caller's own checks fail as well.
        if (results.empty()) return OCRError::engine("no delivery");
        return results.front();
    }

    WorkerThreadQueue worker;  // outlives the engines below
    QtMainQueue mainQueue;
};

TEST_F(TesseractEngineTest, ReadsLightAndDarkLatinCropsLineByLine) {
    TesseractEngine engine;
    // Warming up is optional: the other tests recognize without it.
    engine.warmUp();
    const QStringList lines = {"Open the file from the menu", "Save changes before closing"};
    for (const Style& style : {Style{}, Style{.dark = true}, Style{.pixelSize = 12, .scale = 2}}) {
        SCOPED_TRACE(style.dark ? "dark" : style.scale == 2 ? "2x" : "light");
        const OCRResult r = recognize(engine, renderCrop(lines, style));
        // Stops here on an error result, since std::get would throw for the wrong alternative.
        ASSERT_TRUE(std::holds_alternative<std::string>(r));
        // The whole text must match, including the single newline between the lines and none after
        // the last.
        EXPECT_EQ(std::get<std::string>(r), lines.join('\n').toStdString());
    }
}

TEST_F(TesseractEngineTest, KeepsAccentsOfOtherLatinLanguages) {
    TesseractEngine engine;
    // The engine is not told the language. Since the comparison is exact, reading "o" for "ö" or
    // "ss" for "ß" fails.
    const QStringList lines = {"Datei öffnen und speichern", "Einstellungen für Größe ändern"};
    const OCRResult r = recognize(engine, renderCrop(lines, Style{.pixelSize = 14}));
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<std::string>(r), lines.join('\n').toStdString());
}

TEST_F(TesseractEngineTest, ReadsArabicWithLatinWordsInReadingOrder) {
    TesseractEngine engine;
    // The string holds its characters in reading order, Arabic first and then the Latin words,
    // whatever their places on screen. The result must have that same order.
    const QString line = QString::fromUtf8("حفظ التغييرات في Google Drive");
    const OCRResult r = recognize(engine, renderCrop({line}, Style{.family = "Noto Sans Arabic",
                                                                   .pixelSize = 16,
                                                                   .rightToLeft = true}));
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    const std::string text = std::get<std::string>(r);
    // The two searches below look for U+200E and U+200F in their UTF-8 form. Equality already
    // rules them out, but a separate failure names the cause.
    EXPECT_EQ(text, line.toStdString());
    // No direction marks are left in the text.
    EXPECT_EQ(text.find("\xE2\x80\x8E"), std::string::npos);
    EXPECT_EQ(text.find("\xE2\x80\x8F"), std::string::npos);
}

TEST_F(TesseractEngineTest, ReadsChineseWithoutSpacesBetweenCharacters) {
    TesseractEngine engine;
    // Seven characters in one run, so a space put between any two of them breaks the equality.
    const QString line = QString::fromUtf8("账户设置和隐私");
    const OCRResult r =
        recognize(engine, renderCrop({line}, Style{.family = "Noto Sans CJK SC", .pixelSize = 16}));
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<std::string>(r), line.toStdString());
}

TEST_F(TesseractEngineTest, EmptyCropIsNoText) {
    TesseractEngine engine;
    QImage blank(120, 40, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // A picture without text must give the noText error, not a successful empty string.
    EXPECT_EQ(recognize(engine, blank), OCRResult(OCRError::noText()));
}

TEST_F(TesseractEngineTest, SupportedLanguagesAreTheInstalledModels) {
    namespace fs = std::filesystem;
    const auto installed = findTessdataDirectory();
    ASSERT_TRUE(installed.has_value());
    // The process id keeps test programs running at the same time out of each other's directory.
    const fs::path dir =
        fs::temp_directory_path() / ("quillet-models-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Links to two installed models make a directory with known contents, whatever else the
    // machine has. Both the eng and ara models must be installed.
    fs::create_symlink(fs::path(*installed) / "eng.traineddata", dir / "eng.traineddata");
    fs::create_symlink(fs::path(*installed) / "ara.traineddata", dir / "ara.traineddata");
    {
        // The inner scope destroys the engine before its model directory is removed.
        TesseractEngine engine(dir.string());
        const auto supported = engine.supportedRecognitionLanguages({});
        ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(supported));
        // Two model files give three languages, because the Arabic model serves both ar-SA and
        // ars-SA.
        EXPECT_EQ(std::get<std::vector<std::string>>(supported),
                  (std::vector<std::string>{"ar-SA", "ars-SA", "en-US"}));
        // Still reads with what is there.
        const OCRResult r = recognize(engine, renderCrop({"Recent files"}, Style{}));
        EXPECT_EQ(r, OCRResult(std::string("Recent files")));
    }
    // Removes the links themselves and leaves the installed models they point to, since remove_all
    // does not follow symbolic links.
    fs::remove_all(dir);
}

TEST_F(TesseractEngineTest, MissingModelsAreAnEngineErrorNamingThePackage) {
    namespace fs = std::filesystem;
    const fs::path empty =
        fs::temp_directory_path() / ("quillet-empty-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    const QImage crop = renderCrop({"Recent files"}, Style{});
    // Covers a directory that exists but holds no models, and no directory at all. Both must end
    // in the same kind of error when a recognition is requested, not while the engine is being
    // constructed.
    for (const std::optional<std::string>& dir :
         {std::optional<std::string>(empty.string()), std::optional<std::string>()}) {
        TesseractEngine engine(dir);
        const OCRResult r = recognize(engine, crop);
        ASSERT_TRUE(std::holds_alternative<OCRError>(r));
        const auto& e = std::get<OCRError>(r);
        EXPECT_EQ(e.kind, OCRError::Kind::engine);
        // Only this part of the description is fixed, so the wording around it may change. It
        // tells the user what to install.
        EXPECT_NE(e.description.find("install the tesseract-ocr-eng package"), std::string::npos)
            << e.description;
    }
    fs::remove_all(empty);
}

}  // namespace
}  // namespace quillet
