/*
 * Drives a recognition service with a scripted engine and hand-run queues, so that each step
 * happens when a test says so. A call to recognize queries the engine's languages at once, hands
 * the perform step to the background queue, and posts its outcome to the main clock, where
 * runPosted delivers it. The inline queue collapses the first two steps into the call itself,
 * while the manual one holds work back so that tests can cancel, reorder or outlive it. Delivered
 * results are collected through references to locals of the test, so those locals must outlive the
 * queues' pending work.
 */
#include "capture/ocr_service.h"

#include <gtest/gtest.h>

#include <optional>

#include "capture/fake_recognition_engine.h"
#include "support/virtual_clock.h"

namespace quillet {
namespace {

using test::FakeRecognitionEngine;
using test::InlineBackgroundQueue;
using test::ManualBackgroundQueue;
using test::textObservation;
using test::VirtualClock;
using Strings = std::vector<std::string>;

// The supported side holds either a language list or the error of a failed query; expected is what
// the performed request must carry.
struct RestrictionCase {
    const char* name;
    RecognitionEngine::SupportedLanguages supported;
    Strings expected;
};

// The request keeps the order of the preferred list, not the engine's. Given en-US, de-DE, ar-SA,
// the result is ar-SA, en-US, de-DE. Matching is on the whole string: "en" does not stand for
// en-US, and neither EN-US nor zh-hans matches its differently cased form. When nothing is left
// the language list stays empty, which leaves the choice to the engine.
TEST(OCRServiceTest, RestrictsPreferredLanguagesToSupportedOnes) {
    const std::vector<RestrictionCase> cases = {
        {"keeps preferred order", Strings{"en-US", "de-DE", "ar-SA"}, {"ar-SA", "en-US", "de-DE"}},
        {"none supported leaves default", Strings{"xx-XX", "en"}, {}},
        {"empty list leaves default", Strings{}, {}},
        {"query failure is an empty list", EngineError{"boom"}, {}},
        {"exact, case-sensitive match", Strings{"en-GB", "EN-US", "zh-hans", "ko-KR"}, {"ko-KR"}},
        {"all of them",
         Strings{"nl-NL", "tr-TR", "ko-KR", "ja-JP", "zh-Hant", "zh-Hans", "ru-RU", "pt-BR",
                 "it-IT", "es-ES", "de-DE", "fr-FR", "en-US", "ars-SA", "ar-SA"},
         Strings(kPreferredRecognitionLanguages.begin(), kPreferredRecognitionLanguages.end())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRecognitionEngine engine;
        engine.supported = c.supported;
        InlineBackgroundQueue background;
        VirtualClock main;
        OCRService service(engine, background, main);
        std::optional<OCRResult> got;
        service.recognize(Image{}, [&](OCRResult r) { got = std::move(r); });
        // The inline queue has already performed the work inside recognize; only the completion is
        // still waiting here.
        main.runPosted();

        ASSERT_EQ(engine.queried.size(), 1u);
        ASSERT_EQ(engine.performed.size(), 1u);
        const auto& request = engine.performed.front();
        EXPECT_EQ(request.recognitionLanguages, c.expected);
        EXPECT_EQ(request.recognitionLevel, RecognitionLevel::accurate);
        EXPECT_TRUE(request.usesLanguageCorrection);
        EXPECT_TRUE(request.automaticallyDetectsLanguage);
        // The query sees the configured request, before any language is set.
        EXPECT_TRUE(engine.queried.front().automaticallyDetectsLanguage);
        EXPECT_TRUE(engine.queried.front().recognitionLanguages.empty());
        // The failed query is not reported: recognition ran and gave its own answer.
        ASSERT_TRUE(got.has_value());
        // The fake's default results hold no observations, hence noText. Had the query failure
        // been passed on, this would be an engine error with "boom".
        EXPECT_EQ(*got, OCRResult(OCRError::noText()));
    }
}

struct AssemblyCase {
    const char* name;
    RecognitionResults results;
    OCRResult expected;
};

// Shows the joining rule: the first candidate of each observation becomes a line, and an
// observation without candidates adds none. An empty candidate still takes its line, so A, "", B
// gives "A\n\nB", yet a lone empty string gives empty text and reports noText. White space is not
// trimmed, so a single space counts as text.
TEST(OCRServiceTest, AssemblesBestCandidatesIntoLines) {
    using Kind = RecognitionObservation::Kind;
    RecognitionObservation other;
    other.kind = Kind::other;
    // It carries a candidate on purpose, so the row shows that the kind alone discards the list,
    // including the text observations around it.
    other.candidates = {{"ignored", 1}};
    const std::vector<AssemblyCase> cases = {
        {"three lines",
         {std::vector{textObservation({"A"}), textObservation({"B"}), textObservation({"C"})}, {}},
         std::string("A\nB\nC")},
        {"best candidate only",
         {std::vector{textObservation({"best", "second"}), textObservation({"next"})}, {}},
         std::string("best\nnext")},
        {"no candidates: skipped",
         {std::vector{textObservation({"A"}), textObservation({}), textObservation({"B"})}, {}},
         std::string("A\nB")},
        {"empty string counts as a line",
         {std::vector{textObservation({"A"}), textObservation({""}), textObservation({"B"})}, {}},
         std::string("A\n\nB")},
        {"one space is text", {std::vector{textObservation({" "})}, {}}, std::string(" ")},
        {"white space kept, order kept",
         {std::vector{textObservation({"  z "}), textObservation({"a\t"})}, {}},
         std::string("  z \na\t")},
        {"absent results", {std::nullopt, {}}, OCRError::noText()},
        {"empty results", {std::vector<RecognitionObservation>{}, {}}, OCRError::noText()},
        {"only observations without candidates",
         {std::vector{textObservation({}), textObservation({})}, {}},
         OCRError::noText()},
        {"one empty string", {std::vector{textObservation({""})}, {}}, OCRError::noText()},
        {"a non-text observation empties the list",
         {std::vector{textObservation({"A"}), other, textObservation({"B"})}, {}},
         OCRError::noText()},
        {"engine error discards results",
         {std::vector{textObservation({"A"})}, EngineError{"model broke"}},
         OCRError::engine("model broke")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRecognitionEngine engine;
        engine.results = c.results;
        InlineBackgroundQueue background;
        VirtualClock main;
        OCRService service(engine, background, main);
        // A vector, not an optional, so that a second delivery would show up in the size check.
        std::vector<OCRResult> got;
        service.recognize(Image{}, [&](OCRResult r) { got.push_back(std::move(r)); });
        main.runPosted();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got.front(), c.expected);
    }
}

// One recognize call can run its completion twice, when the handler receives an error and perform
// then returns another. The handler is called inside perform, so its error is posted first and
// arrives first. Callers must cope with both calls.
TEST(OCRServiceTest, PerformFailureIsEngineAndBothFailurePathsReport) {
    FakeRecognitionEngine engine;
    engine.results = RecognitionResults{std::nullopt, EngineError{"handler error"}};
    engine.performError = EngineError{"perform error"};
    InlineBackgroundQueue background;
    VirtualClock main;
    OCRService service(engine, background, main);
    std::vector<OCRResult> got;
    service.recognize(Image{}, [&](OCRResult r) { got.push_back(std::move(r)); });
    main.runPosted();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], OCRResult(OCRError::engine("handler error")));
    EXPECT_EQ(got[1], OCRResult(OCRError::engine("perform error")));

    // A perform failure without a handler call is reported once.
    engine.results.reset();
    // The same service is used again, so the two earlier errors have to go before counting.
    got.clear();
    service.recognize(Image{}, [&](OCRResult r) { got.push_back(std::move(r)); });
    main.runPosted();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], OCRResult(OCRError::engine("perform error")));
}

// Even when the background queue runs work inside recognize, the completion must wait for the main
// queue. A caller can therefore finish its own set-up after the call without being re-entered.
TEST(OCRServiceTest, CompletionRunsOnlyFromTheMainQueueAfterRecognizeReturns) {
    struct Case {
        const char* name;
        std::optional<RecognitionResults> results;
        std::optional<EngineError> performError;
    };
    // One row for each way an outcome arises: handler results, a handler error, and a perform
    // error with no handler call at all.
    const std::vector<Case> cases = {
        {"success", RecognitionResults{std::vector{textObservation({"hi"})}, {}}, {}},
        {"engine fails at once in the handler", RecognitionResults{{}, EngineError{"x"}}, {}},
        {"perform fails at once", std::nullopt, EngineError{"y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRecognitionEngine engine;
        engine.results = c.results;
        engine.performError = c.performError;
        InlineBackgroundQueue background;  // the work runs inside recognize()
        VirtualClock main;
        OCRService service(engine, background, main);
        int calls = 0;
        service.recognize(Image{}, [&](OCRResult) { ++calls; });
        // Proves that the engine has already finished, so the zero count below comes from posting
        // and not from work still pending.
        EXPECT_EQ(engine.performed.size(), 1u);
        EXPECT_EQ(calls, 0) << "delivered before recognize returned";
        main.runPosted();
        EXPECT_EQ(calls, 1);
    }
}

// Follows one recognition across both queues: the language query runs in the call, perform runs in
// runAll, and delivery happens in runPosted.
TEST(OCRServiceTest, WorkRunsOnTheBackgroundQueueAndKeepsTheImage) {
    FakeRecognitionEngine engine;
    engine.results = RecognitionResults{std::vector{textObservation({"later"})}, {}};
    ManualBackgroundQueue background;
    VirtualClock main;
    OCRService service(engine, background, main);
    std::optional<OCRResult> got;
    Image image{2, 1, 1.0, std::vector<std::uint8_t>(8, 255)};
    service.recognize(image, [&](OCRResult r) { got = std::move(r); });
    image = Image{};  // the queued work holds its own copy
    // Set-up (the language query) ran on the calling thread; the perform step waits.
    EXPECT_EQ(engine.queried.size(), 1u);
    EXPECT_TRUE(engine.performed.empty());
    ASSERT_EQ(background.tasks.size(), 1u);
    background.runAll();
    EXPECT_EQ(engine.performed.size(), 1u);
    // Finishing the background work only posts the result; nothing is delivered until the main
    // queue runs.
    EXPECT_FALSE(got.has_value());
    main.runPosted();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, OCRResult(std::string("later")));
}

// Cancelling at each stage of a recognition: nothing is delivered, the engine is asked to
// stop when it is already running, and the next recognition is not affected.
TEST(OCRServiceTest, CancelDropsEveryUnfinishedRecognitionAtAnyStage) {
    // The three points at which a recognition can be unfinished: its task not yet run, the engine
    // inside perform, and its completion waiting on the main queue.
    enum class Stage { queued, performing, posted };
    struct Case {
        const char* name;
        Stage stage;
        std::size_t performed;  // performs of the cancelled recognition
    };
    // Only a cancel before the task runs keeps the engine from being entered, hence 0 performs
    // there and 1 in the other rows.
    const std::vector<Case> cases = {
        {"before the work starts", Stage::queued, 0},
        {"while the engine performs", Stage::performing, 1},
        {"after the result is posted, before it runs", Stage::posted, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRecognitionEngine engine;
        engine.results = RecognitionResults{std::vector{textObservation({"text"})}, {}};
        ManualBackgroundQueue background;
        VirtualClock main;
        OCRService service(engine, background, main);
        std::vector<std::string> delivered;
        bool sawRaisedToken = false;
        // Cancels from inside the engine's own perform call. The fake records a request before it
        // calls this hook, so size 1 means the first perform; without that guard the second
        // recognition would be cancelled as well. The token is read after the cancel, which shows
        // that a request already handed over sees it raised.
        engine.duringPerform = [&](const RecognitionRequest& r) {
            if (c.stage == Stage::performing && delivered.empty() && engine.performed.size() == 1)
                service.cancel();
            sawRaisedToken = sawRaisedToken || r.cancellation.cancelled();
        };
        service.recognize(Image{}, [&](OCRResult) { delivered.push_back("cancelled one"); });
        if (c.stage == Stage::queued) service.cancel();
        background.runAll();
        // The result is already waiting on the main queue, so the cancel has to be noticed when
        // the posted completion runs.
        if (c.stage == Stage::posted) service.cancel();
        main.runPosted();
        EXPECT_TRUE(delivered.empty());
        EXPECT_EQ(engine.performed.size(), c.performed);
        // A queued cancel never reaches the engine, and a posted one comes after perform has
        // returned, so only the middle stage can observe a raised token.
        EXPECT_EQ(sawRaisedToken, c.stage == Stage::performing);

        // The same service is reused without any reset: a cancel covers the recognitions
        // unfinished at that moment, not later ones. std::get throws if an error arrives in place
        // of text.
        service.recognize(Image{},
                          [&](OCRResult r) { delivered.push_back(std::get<std::string>(r)); });
        background.runAll();
        main.runPosted();
        EXPECT_EQ(delivered, std::vector<std::string>{"text"});
    }
}

// The queues and the counter are declared outside the inner block so that they outlive the service
// and the engine. Inside it the service is declared last and is thus destroyed first, while its
// engine still exists.
TEST(OCRServiceTest, WorkLeftQueuedByADestroyedServiceTouchesNothing) {
    ManualBackgroundQueue background;
    VirtualClock main;
    int delivered = 0;
    {
        FakeRecognitionEngine engine;
        engine.results = RecognitionResults{std::vector{textObservation({"late"})}, {}};
        OCRService service(engine, background, main);
        service.recognize(Image{}, [&](OCRResult) { ++delivered; });
        service.recognize(Image{}, [&](OCRResult) { ++delivered; });
        // Both tasks must still be waiting when the block ends, otherwise the run below would
        // prove nothing.
        ASSERT_EQ(background.tasks.size(), 2u);
    }
    // The engine is gone too: under AddressSanitizer any use of it here is reported.
    background.runAll();
    main.runPosted();
    EXPECT_EQ(delivered, 0);
}

// A second recognize neither cancels nor holds back the first, and results are not put back into
// call order.
TEST(OCRServiceTest, OverlappingCallsDeliverInTheOrderTheyFinish) {
    FakeRecognitionEngine engine;
    ManualBackgroundQueue background;
    VirtualClock main;
    OCRService service(engine, background, main);
    std::vector<std::string> order;
    service.recognize(Image{}, [&](OCRResult) { order.push_back("first"); });
    service.recognize(Image{}, [&](OCRResult) { order.push_back("second"); });
    ASSERT_EQ(background.tasks.size(), 2u);
    // The tasks are moved out to be run in reverse. The queue still holds two moved-from entries,
    // so runAll must not be used afterwards.
    auto first = std::move(background.tasks[0]);
    auto second = std::move(background.tasks[1]);
    second();
    first();
    main.runPosted();
    // Completions are posted as each task ends, so running second before first gives that same
    // delivery order.
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
}

}  // namespace
}  // namespace quillet
