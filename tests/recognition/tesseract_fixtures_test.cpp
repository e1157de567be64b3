// Real Tesseract on small screen crops kept as files: one per script group, one with lines in
// three scripts, and a loose selection that took in a window border, a dark desktop frame and
// half of a line. Each is read as the program reads a capture, through OCRService.
#include <QEventLoop>
#include <QImage>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "adapters/qt/qt_image.h"
#include "adapters/qt/qt_main_queue.h"
#include "adapters/tesseract/tesseract_engine.h"
#include "capture/ocr_service.h"
#include "capture/worker_thread_queue.h"

namespace quillet {
namespace {

const std::string kFixtures = QUILLET_RECOGNITION_FIXTURES;

std::string expectedText(const std::string& name) {
    std::ifstream in(kFixtures + "/" + name + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

class TesseractFixturesTest : public ::testing::Test {
  protected:
    OCRResult read(TesseractEngine& engine, const std::string& name) {
        const QImage image(QString::fromStdString(kFixtures + "/" + name + ".png"));
        EXPECT_FALSE(image.isNull()) << name;
        OCRService service(engine, worker, mainQueue);
        std::optional<OCRResult> result;
        QEventLoop loop;
        service.recognize(toImage(image), [&](OCRResult r) {
            result = std::move(r);
            loop.quit();
        });
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);  // a hang fails, not blocks
        loop.exec();
        return result.value_or(OCRError::engine("no delivery"));
    }

    WorkerThreadQueue worker;
    QtMainQueue mainQueue;
};

const std::vector<std::string> kCrops = {"latin",        "cyrillic",  "arabic", "hans",
                                         "hant",         "japanese",  "korean", "mixed",
                                         "loose_border", "latin_dark"};

// Read in one order and then the other, so each crop follows captures of other scripts: the
// previous capture's script is a first guess only and never changes the text.
TEST_F(TesseractFixturesTest, ReadsEachScriptGroupMixedLinesAndLooseCrops) {
    TesseractEngine engine;
    for (bool reversed : {false, true}) {
        std::vector<std::string> order = kCrops;
        if (reversed) std::reverse(order.begin(), order.end());
        for (const auto& name : order) {
            SCOPED_TRACE(name + (reversed ? " (reverse order)" : ""));
            EXPECT_EQ(read(engine, name), OCRResult(expectedText(name)));
        }
    }
}

TEST_F(TesseractFixturesTest, ModelsUnusedForAWhileAreReleasedButEnglishStays) {
    TesseractEngine engine(TesseractEngine::defaultDirectory(),
                           {.threads = 2, .idleRelease = std::chrono::milliseconds(200)});
    EXPECT_EQ(read(engine, "cyrillic"), OCRResult(expectedText("cyrillic")));
    EXPECT_GT(engine.loadedModelSets(), 1u);
    // Waits for the release itself (a positive signal), bounded so that a fault fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engine.loadedModelSets() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(engine.loadedModelSets(), 1u);
    // What stayed is English: a Latin crop reads without loading anything else.
    EXPECT_EQ(read(engine, "latin_dark"), OCRResult(expectedText("latin_dark")));
}

TEST_F(TesseractFixturesTest, CancelledRecognitionDeliversNothingAndTheNextOneWorks) {
    TesseractEngine engine;
    OCRService service(engine, worker, mainQueue);
    int cancelledDeliveries = 0;
    const QImage mixed(QString::fromStdString(kFixtures + "/mixed.png"));
    service.recognize(toImage(mixed), [&](OCRResult) { ++cancelledDeliveries; });
    service.cancel();
    std::optional<OCRResult> next;
    QEventLoop loop;
    service.recognize(toImage(mixed), [&](OCRResult r) {
        next = std::move(r);
        loop.quit();
    });
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(cancelledDeliveries, 0);
    EXPECT_EQ(next, std::optional<OCRResult>(expectedText("mixed")));
}

}  // namespace
}  // namespace quillet
