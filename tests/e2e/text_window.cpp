// A plain window that shows text lines, for end-to-end tests: the text the program must read.
// Prints "click X Y" and "key TEXT" lines for what reaches it, so tests can tell whether a
// click or a key went through to another application.
#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <cstdio>

namespace {

class TextWindow : public QWidget {
  public:
    // The font has to be set before the size is worked out, and paintEvent() takes its metrics
    // from the same font, so the measured lines fit the window they are drawn in.
    TextWindow(QStringList lines, int px, bool dark)
        : lines_(std::move(lines)), px_(px), dark_(dark) {
        QFont f("DejaVu Sans");
        f.setPixelSize(px_);
        setFont(f);
        const QFontMetrics fm(f);
        int w = 0;
        for (const auto& l : lines_) w = std::max(w, fm.horizontalAdvance(l));
        // The font's pixel size doubles as the margin on each side. With px 15, two lines and a
        // line spacing of 18, the height is 2 * 18 + 2 * 15 = 66.
        resize(w + 2 * px_, int(lines_.size()) * fm.lineSpacing() + 2 * px_);
        setFocusPolicy(Qt::StrongFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), dark_ ? QColor(30, 30, 30) : QColor(255, 255, 255));
        p.setPen(dark_ ? QColor(230, 230, 230) : QColor(20, 20, 20));
        const QFontMetrics fm(font());
        // drawText() takes the baseline, not the top of the text, so the ascent is added to keep
        // the first line wholly below the margin.
        int y = px_ + fm.ascent();
        for (const auto& l : lines_) {
            p.drawText(px_, y, l);
            y += fm.lineSpacing();
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        std::printf("click %d %d\n", int(e->position().x()), int(e->position().y()));
        // Into a pipe stdout is block buffered, so without the flush a waiting test would not see
        // the line until much later.
        std::fflush(stdout);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Keys that produce no text, such as Shift or the arrows, are printed as their Qt key
        // number.
        std::printf("key %s\n",
                    qPrintable(e->text().isEmpty() ? QString::number(e->key()) : e->text()));
        std::fflush(stdout);
    }

  private:
    QStringList lines_;
    int px_;
    bool dark_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString title = "e2e text";
    int x = 100, y = 100, px = 15;
    bool dark = false;
    QStringList lines;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that needs a value but comes last fails this check and falls through to the
        // final branch, where it becomes a line of text.
        if (a == "--title" && i + 1 < args.size())
            title = args[++i];
        else if (a == "--x" && i + 1 < args.size())
            x = args[++i].toInt();
        else if (a == "--y" && i + 1 < args.size())
            y = args[++i].toInt();
        else if (a == "--px" && i + 1 < args.size())
            px = args[++i].toInt();
        else if (a == "--dark")
            dark = true;
        else
            lines << a;
    }
    TextWindow w(lines, px, dark);
    w.setWindowTitle(title);
    // Without a frame the requested position is that of the contents too: by default the text
    // starts at 100 + 15 = 115 both ways.
    w.setWindowFlag(Qt::FramelessWindowHint);
    w.move(x, y);
    w.show();
    return app.exec();
}
