// quillet-ocr IMAGE...: reads the text of image files with the program's own recognition (the
// same service, engine and language rule) and prints it as the program would deliver it.
//
// Exit status: 0 when every image gave text; 1 when an image had no text ("No text found" on
// standard error); 2 for an unreadable file, an engine error or bad usage.
#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapters/posix/config_file.h"
#include "adapters/qt/qt_image.h"
#include "adapters/qt/qt_main_queue.h"
#include "adapters/tesseract/tesseract_engine.h"
#include "capture/heap_settings.h"
#include "capture/ocr_service.h"
#include "capture/openmp_thread_limit.h"
#include "capture/worker_thread_queue.h"

namespace {

void usage(FILE* to) {
    std::fputs(
        "Usage: quillet-ocr IMAGE...\n"
        "Prints the text recognized in each image (PNG, JPEG or any format Qt reads).\n"
        "With several images each text follows a line \"==> IMAGE <==\".\n"
        "Exit status: 0 text found, 1 no text found, 2 unreadable image or recognition error.\n",
        to);
}

// Larger files are not screen images; they are refused before they fill the memory.
constexpr std::size_t kMaxImageBytes = std::size_t(1) << 30;

// The bytes of a regular file; never waits on a FIFO or device. File names are taken as the
// bytes given, so names that are no text in the locale's encoding open too.
std::optional<QByteArray> readImageFile(const std::string& name, std::string& why) {
    using quillet::posix::FileRead;
    FileRead read = quillet::posix::readRegularFile(name, kMaxImageBytes);
    switch (read.status) {
        case FileRead::Status::ok:
            return QByteArray::fromStdString(read.bytes);
        case FileRead::Status::missing:
            why = "no such file";
            break;
        case FileRead::Status::notRegular:
            why = "it is " + read.detail + ", not a regular file";
            break;
        case FileRead::Status::tooLarge:
            why = "it is larger than 1 GiB";
            break;
        case FileRead::Status::failed:
            why = read.detail;
            break;
    }
    return std::nullopt;
}

struct Run {
    std::vector<std::string> files;
    std::size_t next = 0;
    int status = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (quillet::TesseractEngine::runsOpenMPThreads())
        quillet::ensureSingleOpenMPThread(argc, argv);
    // The same heap as the program's, so that what this tool measures is what the program takes.
    quillet::useRecognitionHeapSettings();
    // A GUI application without a display: Qt's SVG reader needs one for the fonts of text
    // elements, and nothing here is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // That platform asks for the session's run-time folder, which a command in a plain shell
    // or a cron job may lack; the warning would stand in the tool's own messages.
    static const QtMessageHandler standard = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& m) {
        if (type == QtWarningMsg && m.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set")) return;
        standard(type, context, m);
    });
    QGuiApplication app(argc, argv);

    Run run;
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!onlyFiles && arg == "--") {
            onlyFiles = true;
        } else if (!onlyFiles && (arg == "-h" || arg == "--help")) {
            usage(stdout);
            return 0;
        } else if (!onlyFiles && arg.startsWith('-') && arg.size() > 1) {
            std::fprintf(stderr, "quillet-ocr: unknown option %s\n", argv[i]);
            usage(stderr);
            return 2;
        } else {
            run.files.push_back(argv[i]);
        }
    }
    if (run.files.empty()) {
        usage(stderr);
        return 2;
    }
    const bool several = run.files.size() > 1;

    quillet::WorkerThreadQueue worker;
    quillet::TesseractEngine engine;
    engine.warmUp();
    quillet::QtMainQueue mainQueue;
    quillet::OCRService service(engine, worker, mainQueue);

    auto worse = [&run](int status) { run.status = std::max(run.status, status); };
    std::function<void()> step = [&] {
        if (run.next == run.files.size()) {
            QGuiApplication::exit(run.status);
            return;
        }
        const std::string name = run.files[run.next++];
        const std::string prefix = several ? name + ": " : std::string();
        std::string why;
        const std::optional<QByteArray> bytes = readImageFile(name, why);
        QImage image;
        if (bytes) {
            QBuffer buffer;
            buffer.setData(*bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setAutoTransform(true);
            image = reader.read();
            if (image.isNull()) why = reader.errorString().toLocal8Bit().toStdString();
        }
        if (image.isNull()) {
            std::fprintf(stderr, "quillet-ocr: cannot read %s: %s\n", name.c_str(), why.c_str());
            worse(2);
            mainQueue.post(step);
            return;
        }
        // The engine may report one failure through two paths; one report per image.
        auto reported = std::make_shared<bool>(false);
        service.recognize(quillet::toImage(image),
                          [&, name, prefix, reported](quillet::OCRResult result) {
                              if (*reported) return;
                              *reported = true;
                              if (const auto* text = std::get_if<std::string>(&result)) {
                                  if (several) std::printf("==> %s <==\n", name.c_str());
                                  std::fwrite(text->data(), 1, text->size(), stdout);
                                  std::fputc('\n', stdout);
                                  std::fflush(stdout);
                              } else {
                                  const auto& error = std::get<quillet::OCRError>(result);
                                  if (error.kind == quillet::OCRError::Kind::noText) {
                                      std::fprintf(stderr, "%sNo text found\n", prefix.c_str());
                                      worse(1);
                                  } else {
                                      std::fprintf(stderr, "%sOCR error: %s\n", prefix.c_str(),
                                                   error.description.c_str());
                                      worse(2);
                                  }
                              }
                              mainQueue.post(step);
                          });
    };
    mainQueue.post(step);
    return app.exec();
}
