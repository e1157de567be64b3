#include "adapters/widgets/qt_status_bar.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QIconEngine>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace quillet {

namespace {

constexpr int kPoints = 18;
const char* const kFallbackSymbol = "text.viewfinder";

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Keeps only the image's alpha and fills it with `color`: how a template image is shown.
QPixmap tinted(QImage image, const QColor& color) {
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

// `image` as a tinted pixmap of 18 x 18 points at the given device pixel ratio.
QPixmap withRatio(const QImage& image, int ratio, const QColor& color) {
    QImage sized = image.size() == QSize(ratio * kPoints, ratio * kPoints)
                       ? image
                       : image.scaled(ratio * kPoints, ratio * kPoints, Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation);
    QPixmap pixmap = tinted(sized, color);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QImage renderSvg(const QString& path, int size) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image;
}

// The high-density variant next to a PNG ("icon@2x.png"), when there is one.
QString doubleSizePath(const QString& path) {
    QFileInfo info(path);
    QString candidate = info.path() + "/" + info.completeBaseName() + "@2x." + info.suffix();
    return QFileInfo::exists(candidate) ? candidate : QString();
}

// An icon that has both a themed name (for hosts that look icons up and colour symbolic ones)
// and the painted pixmaps (for the XEmbed tray, and for hosts that cannot find the name).
class NamedIconEngine final : public QIconEngine {
  public:
    NamedIconEngine(QString name, QIcon pixmaps)
        : name_(std::move(name)), icon_(std::move(pixmaps)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon_.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon_.pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon_.pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon_.availableSizes(mode, state);
    }
    QString iconName() override { return name_; }
    bool isNull() override { return icon_.isNull(); }
    QString key() const override { return QStringLiteral("QuilletNamedIcon"); }
    QIconEngine* clone() const override { return new NamedIconEngine(name_, icon_); }

  private:
    QString name_;
    QIcon icon_;
};

QIcon named(const QString& name, QIcon pixmaps) {
    if (pixmaps.isNull()) return pixmaps;
    return QIcon(new NamedIconEngine(name, std::move(pixmaps)));
}

// Which standard editing slot an application-wide entry without its own action stands for:
// it is sent to the widget that has the keyboard focus, as a menu bar's Edit menu does.
const char* editingSlotFor(const std::string& title) {
    static const std::pair<const char*, const char*> kSlots[] = {
        {"Undo", "undo"}, {"Redo", "redo"},   {"Cut", "cut"},
        {"Copy", "copy"}, {"Paste", "paste"}, {"Select All", "selectAll"},
    };
    for (const auto& [t, slot] : kSlots) {
        if (title == t) return slot;
    }
    return nullptr;
}

}  // namespace

// The one button of the tray icon.
class QtStatusButton final : public StatusButton {
  public:
    explicit QtStatusButton(QtStatusBar& bar) : bar_(bar) {}
    StatusImage image() const override { return image_; }
    void setImage(const StatusImage& image) override {
        image_ = image;
        repaint();
    }
    std::string toolTip() const override { return toolTip_; }
    void setToolTip(const std::string& text) override {
        toolTip_ = text;
        bar_.tray_->setToolTip(qs(text));
    }
    bool hasImage() const { return !image_.filePath.empty() || !image_.symbol.empty(); }
    void repaint() {
        bar_.tray_->setIcon(bar_.iconFor(image_));
        // Shown with its first image: a tray icon without one would be an empty slot.
        if (!bar_.tray_->isVisible()) bar_.tray_->show();
    }

  private:
    QtStatusBar& bar_;
    StatusImage image_;
    std::string toolTip_;
};

QtStatusBar::QtStatusBar(const DataDirectory& resources, Log& log, TrayForeground trayForeground,
                         QObject* parent)
    : QObject(parent),
      resources_(resources),
      log_(log),
      trayForeground_(std::move(trayForeground)) {
    // Also sees the release of a click on the icon: the X server sends it to the icon window
    // that took the press (an implicit grab), wherever the pointer is by then.
    qApp->installEventFilter(this);
}

QtStatusBar::~QtStatusBar() {
    qApp->removeEventFilter(this);
    if (menu_) delete menu_;
    for (QAction* action : mainMenu_) delete action;
    delete tray_;
}

QColor QtStatusBar::templateColor() const {
    // The tray's own wish first (panels that know they are dark say so), else the text colour
    // of the desktop's palette.
    if (trayForeground_) {
        if (auto tray = trayForeground_()) return *tray;
    }
    return QGuiApplication::palette().color(QPalette::WindowText);
}

QString QtStatusBar::symbolicName(const StatusImage& image) {
    const QString app = QStringLiteral(QUILLET_APP_ID);
    if (!image.filePath.empty()) return app + "-tray-symbolic";
    return app + "-" + qs(image.symbol) + "-symbolic";
}

void QtStatusBar::refreshIcon() {
    if (button_ && button_->hasImage()) button_->repaint();
}

QIcon QtStatusBar::iconFor(const StatusImage& image) const {
    const QColor color = templateColor();
    QIcon icon;
    if (!image.filePath.empty()) {
        const QString path = qs(image.filePath);
        QImage base(path);
        if (!base.isNull()) {
            // 18 x 18 points: an 18 px image, and the 36 px one for panels of pixel ratio 2
            // (Qt reads "@2x" files with that ratio already).
            QImage twice(doubleSizePath(path));
            if (twice.isNull()) twice = base;
            icon.addPixmap(withRatio(base, 1, color));
            icon.addPixmap(withRatio(twice, 2, color));
            return named(symbolicName(image), icon);
        }
        log_.write("Quillet: cannot load the tray icon " + image.filePath +
                   "; showing the \"text.viewfinder\" symbol");
        return iconFor(StatusImage::named(kFallbackSymbol, "Quillet"));
    }
    auto svg = resources_.pathForResource(image.symbol, "svg", "symbols");
    if (!svg && image.symbol != kFallbackSymbol) {
        log_.write("Quillet: no symbol named \"" + image.symbol + "\" in " +
                   resources_.directory());
        return iconFor(StatusImage::named(kFallbackSymbol, image.description));
    }
    if (!svg) return icon;
    for (int ratio : {1, 2}) {
        QImage rendered = renderSvg(qs(*svg), ratio * kPoints);
        if (!rendered.isNull()) icon.addPixmap(withRatio(rendered, ratio, color));
    }
    return named(symbolicName(image), icon);
}

StatusButton* QtStatusBar::createItem(std::function<void(ClickKind)> onClick) {
    if (tray_) return button_.get();
    onClick_ = std::move(onClick);
    tray_ = new QSystemTrayIcon(this);
    button_ = std::make_unique<QtStatusButton>(*this);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason); });
    // A panel started with the session may take the tray a moment after this program asked.
    QTimer::singleShot(trayWaitMs_, this, [this] {
        const bool available =
            trayAvailable_ ? trayAvailable_() : QSystemTrayIcon::isSystemTrayAvailable();
        if (available) return;
        log_.write(
            "Quillet: no system tray is running; the icon will appear when a tray starts. "
            "Until then start a capture with the global shortcut or \"quillet --capture\".");
    });
    return button_.get();
}

void QtStatusBar::onActivated(int reason) {
    switch (static_cast<QSystemTrayIcon::ActivationReason>(reason)) {
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::DoubleClick:
            heldButton_ = Qt::LeftButton;
            heldKind_ = ClickKind::leftUp;
            break;
        case QSystemTrayIcon::Context:
            heldButton_ = Qt::RightButton;
            heldKind_ = ClickKind::rightUp;
            break;
        default:
            return;
    }
    // A tray host that reports clicks after the release (StatusNotifierItem) needs no wait;
    // otherwise the release event finishes the click (eventFilter).
    if (!(QGuiApplication::mouseButtons() & heldButton_)) finishClick();
}

void QtStatusBar::finishClick() {
    if (heldButton_ == Qt::NoButton) return;
    const ClickKind kind = heldKind_;
    heldButton_ = Qt::NoButton;
    // A press dragged off the icon and released elsewhere is no click, as with any button.
    const QRect icon = tray_ ? tray_->geometry() : QRect();
    if (!icon.isEmpty() && !icon.contains(QCursor::pos())) return;
    // Reported from the event loop, after the release has been delivered in full.
    QTimer::singleShot(0, this, [this, kind] {
        if (onClick_) onClick_(kind);
    });
}

void QtStatusBar::popUpContextMenu(std::vector<MenuEntry> entries) {
    if (menu_) {
        menu_->close();
        if (menu_) menu_->deleteLater();
    }
    auto* menu = new QMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (MenuEntry& entry : entries) {
        if (entry.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        // The key is shown in the shortcut column only; the application-wide shortcut of the
        // same command is what acts on it.
        QString text = qs(entry.title);
        if (!entry.shortcut.empty()) {
            text += '\t' + QKeySequence(qs(entry.shortcut)).toString(QKeySequence::NativeText);
        }
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, [this, run = std::move(entry.action)] {
            // Runs once the menu has closed, so a capture never sees the menu.
            if (run) QTimer::singleShot(0, this, run);
        });
    }
    menu_ = menu;
    if (!tray_ || !tray_->isVisible()) return;  // built, but there is no icon to show it at
    const QRect icon = tray_->geometry();
    QPoint at = QCursor::pos();
    if (!icon.isEmpty() && !icon.contains(at)) at = icon.bottomLeft();
    menu->popup(at);
}

bool QtStatusBar::takesMainMenu(const QWidget* widget) {
    if (!widget->isWindow()) return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
           !qobject_cast<const QMenu*>(widget);
}

void QtStatusBar::addMainMenuTo(QWidget* window) {
    for (QAction* action : mainMenu_) {
        if (!window->actions().contains(action)) window->addAction(action);
    }
}

void QtStatusBar::installMainMenu(std::vector<MenuEntry> entries) {
    for (QAction* action : mainMenu_) delete action;
    mainMenu_.clear();
    for (MenuEntry& entry : entries) {
        if (entry.isSeparator() || entry.shortcut.empty()) continue;
        auto* action = new QAction(qs(entry.title), this);
        action->setShortcut(QKeySequence(qs(entry.shortcut)));
        // Active in whichever Quillet window has the focus. A text field that handles the key
        // itself (Ctrl+C in a line edit) takes it first through Qt's shortcut override.
        action->setShortcutContext(Qt::WindowShortcut);
        if (entry.action) {
            connect(action, &QAction::triggered, this, [run = std::move(entry.action)] { run(); });
        } else if (const char* slot = editingSlotFor(entry.title)) {
            connect(action, &QAction::triggered, this, [slot] {
                if (QWidget* focus = QApplication::focusWidget()) {
                    QMetaObject::invokeMethod(focus, slot);
                }
            });
        }
        mainMenu_.push_back(action);
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (takesMainMenu(window)) addMainMenuTo(window);
    }
}

bool QtStatusBar::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonRelease:
            if (heldButton_ != Qt::NoButton &&
                static_cast<QMouseEvent*>(event)->button() == heldButton_) {
                finishClick();
            }
            break;
        case QEvent::Show:
            // Qt's XEmbed tray icon is a window of its own; the tray's side watches it.
            if (onIconWindow_ && watched->isWidgetType() &&
                watched->objectName() == QLatin1String("QSystemTrayIconSys")) {
                auto* widget = static_cast<QWidget*>(watched);
                if (QWindow* window = widget->windowHandle()) onIconWindow_(window);
            }
            if (!mainMenu_.empty() && watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                if (takesMainMenu(widget)) addMainMenuTo(widget);
            }
            break;
        case QEvent::ApplicationPaletteChange:
            if (watched == qApp && button_ && button_->hasImage()) button_->repaint();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quillet
